#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Button;
class Graphic;
} // namespace engine

namespace korvan {

// Shows listed graphics in their own colours while the button on the same
// object is interactable, darkened to 40% (opaque) otherwise.
class DimButtonHierarchy : public engine::Component {
public:
    static constexpr float DIM = 0.4f;

    static void RegisterFields(engine::ComponentFields<DimButtonHierarchy>& f)
    {
        f.Field("images", &DimButtonHierarchy::images);
    }

    std::vector<engine::Ref<engine::Graphic>> images;

    void Awake() override;
    void Update() override;

private:
    std::vector<engine::Color> startColors_;
    std::vector<engine::Color> dimmedColors_;
    bool lastInteractibleState_ = true;
    engine::Ref<engine::Button> parentButton_;
};

} // namespace korvan
