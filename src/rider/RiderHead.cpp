#include "rider/RiderHead.h"

#include "core/GameData.h"
#include "engine/base/Time.h"

namespace korvan {

engine::Hook<void(engine::GameObject&, int32_t, int32_t)> RiderHead::applyFaceMesh;

void RiderHead::SetCharacterFace(int32_t index)
{
    // Character 0 has its own faces; every other index takes the second set.
    const int32_t set = index == 0 ? 0 : 1;
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i])
            applyFaceMesh.Invoke(*faces[i], set, static_cast<int32_t>(i));
    currentCharacter = index;
}

void RiderHead::Update()
{
    if (currentCharacter == -1)
        SetCharacterFace(GameData::GetCharacter());
    Step(engine::Time::DeltaTime());
}

} // namespace korvan
