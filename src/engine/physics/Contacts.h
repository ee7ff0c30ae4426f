#pragma once

namespace engine {

class Collider;
struct Collision;
class GameObject;

// Delivery of physics contacts to the components of a game object. The
// physics world calls these after each of its fixed steps. As in the engines
// the game was written for, contact hooks also reach components that are
// disabled (so a contact may enable them); the object itself must be active
// and the component created and not being destroyed.
class Contacts {
public:
    static void SendTriggerEnter(GameObject& target, Collider& other);
    static void SendTriggerStay(GameObject& target, Collider& other);
    static void SendTriggerExit(GameObject& target, Collider& other);
    static void SendCollisionEnter(GameObject& target, const Collision& collision);
    static void SendCollisionStay(GameObject& target, const Collision& collision);
    static void SendCollisionExit(GameObject& target, const Collision& collision);
};

} // namespace engine
