#pragma once

#include <glm/vec2.hpp>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace korvan {

// A tap target in the world: a press of the pointer on the object's
// collider (seen through the main camera), released there without moving
// further than a drag starts, raises `onClick`, unless a screen element over
// it takes the press. (A drag on it is left to what turns it.)
class ClickableObject : public engine::Component {
public:
    engine::Event<> onClick;

    // Whether a press at this screen point lands on the object's collider.
    bool Hits(const glm::vec2& screenPoint) const;
    // Whether a screen element (which then takes the press) is at the point.
    static bool OverScreenElement(const glm::vec2& screenPoint);

    void Update() override;

private:
    bool pressed_ = false;
    glm::vec2 pressedAt_{0.0f};
};

} // namespace korvan
