#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "rider/MaterialScrollInfo.h"

namespace korvan {

// Scrolls the texture offsets of shared materials after every frame: water,
// signs, anything drawn with one of its working copies (handed out by
// GetMaterial to GetScrollMaterial) moves in step. The copies are made from
// `mats` when it is created; with no entries it hides its object.
class MaterialScrollController : public engine::Component {
public:
    static MaterialScrollController* instance;

    std::vector<MaterialScrollInfo> mats;
    std::vector<MaterialScrollInfo> clonedMats;

    static void RegisterFields(engine::ComponentFields<MaterialScrollController>& f)
    {
        f.Field("mats", &MaterialScrollController::mats);
    }

    // The working copy of entry `index`; nullptr past the end.
    engine::MaterialRef GetMaterial(int index) const;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
};

} // namespace korvan
