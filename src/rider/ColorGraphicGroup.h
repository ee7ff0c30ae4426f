/*
 * Declares a component that keeps a shared tint with the graphics it applies to, and registers its
 * settings by name.
 */
#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Graphic;
}

namespace korvan {

// Tints a group of UI graphics with one colour; graphics gone are dropped.
class ColorGraphicGroup : public engine::Component {
public:
    engine::Color color = engine::Color::White();
    std::vector<engine::Ref<engine::Graphic>> elements;
    // Size of elements after the last applied tint; a different size makes ChangeColor apply even
    // an unchanged colour.
    int lastCount = 0;
    // Lets Update notice graphics put straight into elements, without AddGraphic.
    bool onUpdate = false;

    static void RegisterFields(engine::ComponentFields<ColorGraphicGroup>& f)
    {
        f.Field("color", &ColorGraphicGroup::color);
        f.Field("elements", &ColorGraphicGroup::elements);
        f.Field("onUpdate", &ColorGraphicGroup::onUpdate);
    }

    void ChangeColor(const engine::Color& c, bool force);
    void AddGraphic(engine::Graphic* graphic);

    void OnEnable() override;
    void Update() override;
};

} // namespace korvan
