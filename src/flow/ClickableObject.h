#pragma once

#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace korvan {

// A tap target in the world: a press of the pointer on the object's
// collider (seen through the main camera) raises `onClick`.
class ClickableObject : public engine::Component {
public:
    engine::Event<> onClick;

    // Whether a press at this screen point lands on the object's collider.
    bool Hits(const glm::vec2& screenPoint) const;

    void Update() override;
};

} // namespace korvan
