#pragma once

#include <cstdint>

namespace engine {

class Component;

// Which UI roles a component's type plays, worked out once per type, so the
// passes over whole screens ask a cheap question first and cast only the
// components that play the role.
class UiComponentKinds {
public:
    enum : uint32_t {
        Graphic = 1u << 0,
        CanvasGroup = 1u << 1,
        Clipper = 1u << 2,
        Canvas = 1u << 3,
        LayoutElement = 1u << 4,
        LayoutController = 1u << 5,
        LayoutSelfController = 1u << 6,
        LayoutIgnorer = 1u << 7,
        MeshModifier = 1u << 8,
        RectChangeReceiver = 1u << 9,
    };

    static uint32_t Of(const Component& component);
};

} // namespace engine
