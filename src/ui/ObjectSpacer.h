/*
 * Holds a spacing distance, a direction and a world-up flag as registered fields, and turns the
 * direction into a unit vector. DirectionVector is static and needs no instance, while Awake
 * disables the component as soon as it is created.
 */
#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace korvan {

// An editing tool that spaces children along a direction; in the game it
// switches itself off.
class ObjectSpacer : public engine::Component {
public:
    enum class Direction { Forward = 0, Back = 1, Left = 2, Right = 3, Up = 4, Down = 5 };

    static void RegisterFields(engine::ComponentFields<ObjectSpacer>& f)
    {
        f.Field("spacing", &ObjectSpacer::spacing);
        f.Field("direction", &ObjectSpacer::direction);
        f.Field("useWorldUp", &ObjectSpacer::useWorldUp);
    }

    float spacing = 1.0f;
    Direction direction = Direction::Forward;
    bool useWorldUp = false;

    // Forward is +z, Right is +x and Up is +y. Down has no case of its own: it takes the default
    // branch, as would an integer cast to a value outside the enum.
    static glm::vec3 DirectionVector(Direction d)
    {
        switch (d) {
        case Direction::Forward:
            return {0, 0, 1};
        case Direction::Back:
            return {0, 0, -1};
        case Direction::Left:
            return {-1, 0, 0};
        case Direction::Right:
            return {1, 0, 0};
        case Direction::Up:
            return {0, 1, 0};
        default:
            return {0, -1, 0};
        }
    }

    void Awake() override { SetEnabled(false); }
};

} // namespace korvan
