#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/base/LayerMask.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class AudioSource;
}

namespace korvan {

// The board's surface sounds: a loop (rolling, skidding) and one-shots
// (landing, jumping, hitting, grinding) by the kind of surface under it,
// which a scan down from the board finds from the surfaces' AudioMaterial.
class AudioMaterialManager : public engine::Component {
public:
    enum class Action : int32_t { Skating = 0, Skidding = 1, Land = 2, Jump = 3, Hit = 4, Grind = 5 };
    static constexpr int ACTION_COUNT = 6;
    static constexpr float SCAN_DISTANCE = 5.0f;

    struct Material {
        enum class Type : int32_t { Stone = 0, Metal = 1, Wood = 2 };
        Type type = Type::Stone;
        std::array<engine::AudioClipRef, ACTION_COUNT> audio{};
    };

    std::vector<Material> materials;
    Material::Type material = Material::Type::Stone;
    Action lastLoop = Action::Skating;
    engine::AudioSource* loopChannel = nullptr;
    engine::AudioSource* fxChannel = nullptr;
    engine::LayerMask scanMask{0};

    static void RegisterFields(engine::ComponentFields<AudioMaterialManager>& f)
    {
        f.Field("scanMask", &AudioMaterialManager::scanMask);
    }

    // The surfaces' clips from `folder` + "<Type>_<Action>" (Stone_Skating, ...).
    void LoadClips(const std::string& folder);
    float volume() const;
    void PlayAction(Action action);
    void Stop();
    void ScanMaterial();

private:
    const engine::AudioClipRef& ClipFor(Action action) const;
};

} // namespace korvan
