#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// A part of a board skin that follows the rider object rather than the
// board: after each frame's updates it takes its target's pose.
class BoardRiderAttachment : public engine::Component {
public:
    engine::Transform* target = nullptr;

    void LateUpdate() override;
};

} // namespace korvan
