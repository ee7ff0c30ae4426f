#pragma once

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// The intro cut-scene object of the game scene, built inactive: a street
// section away from the course (generated when the intro plays), and its
// takes, each a camera with the actors it films: the street from above, the
// equipped board standing on its wheels, and the rider standing on it.
struct IntroStage {
    // Where the intro street stands, clear of the course.
    static constexpr glm::vec3 STREET_ORIGIN{-400.0f, 0.0f, 0.0f};
    static constexpr const char* STREET_TEMPLATE = "Korvan/Sections/Street_Straight_A";

    // The intro's template below the resource root.
    static constexpr const char* TEMPLATE = "introRoot";

    // The intro object (inactive) from its template, with no parent, the
    // street added and the actors dressed; `mainLights` is turned for
    // flipped takes. Without the template it is built in code.
    static engine::GameObject* Build(engine::Transform* mainLights);
    // The same intro built in code (no template).
    static engine::GameObject* BuildInCode(engine::Transform* mainLights);

private:
    static void AddStreet(engine::GameObject* root);
    static void Dress(engine::GameObject* root);
};

} // namespace korvan
