/*
 * Shared ground for the physics tests: a fixture that runs the engine in exact steps, factories
 * for simple collider objects, and a component that records contact callbacks as text. A test
 * builds its scene with the factories, advances it with Run or RunSeconds, then reads bodies
 * directly or looks at the log. The log is one static list for all ContactLog components, so it
 * keeps its entries from test to test until someone clears it.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/base/Time.h"

namespace physicstest {

// Used for both the frame time and the fixed time in SetUp; if the two differed, a frame could run
// no step or several, and Run would no longer count steps.
constexpr float STEP = 1.0f / 60.0f;

// A running engine whose every frame is exactly one fixed step of 1/60 s.
class PhysicsFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Physics settings are global, so they are reset before the engine starts and again in
        // TearDown. A test that changes gravity therefore does not affect the next one.
        engine::Physics::ResetSettings();
        engine::Engine::Options options;
        options.steppedDeltaTime = STEP;
        engine::Engine::Init(options);
        engine::Time::SetFixedDeltaTime(STEP);
    }

    void TearDown() override {
        EngineFixture::TearDown();
        engine::Physics::ResetSettings();
    }

    // Frames (and so fixed steps).
    void Run(int frames) { Step(frames); }
    // Adding a half rounds to the nearest step. Without it a quotient that lands just under a
    // whole number, such as 29.999 for 0.5 s, would be cut to 29 steps instead of 30.
    void RunSeconds(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }

public:
    // The size goes to the collider and the transform's scale is left alone, so local offsets such
    // as joint anchors stay in world units. No Rigidbody is added; BodyBox does that for things
    // that should move.
    static engine::GameObject* Box(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                                   int layer = 0) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }

    static engine::GameObject* Ground(float top = 0.0f, const glm::vec3& centre = glm::vec3(0.0f)) {
        // The slab is 1 thick, so its centre goes half a unit below the wanted surface: with the
        // defaults it is centred at -0.5 and its upper face is at height 0.
        return Box("Ground", centre + glm::vec3(0.0f, top - 0.5f, 0.0f), glm::vec3(200.0f, 1.0f, 200.0f));
    }

    static engine::Rigidbody* BodyBox(const std::string& name, const glm::vec3& position,
                                      const glm::vec3& size = glm::vec3(1.0f), float mass = 1.0f) {
        engine::GameObject* go = Box(name, position, size);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }

    static engine::Rigidbody* BodySphere(const std::string& name, const glm::vec3& position, float radius = 0.5f,
                                         float mass = 1.0f) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(position);
        go->AddComponent<engine::SphereCollider>()->SetRadius(radius);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }
};

// Writes every contact hook it receives as "Hook:other" into a shared log.
class ContactLog : public engine::Component {
public:
    // Created on first use and shared by every instance, so entries from several objects keep the
    // order in which they happened.
    static std::vector<std::string>& Entries() {
        static std::vector<std::string> entries;
        return entries;
    }
    std::string label = "?";
    std::vector<engine::Collision> collisions;

    void OnTriggerEnter(engine::Collider& other) override { Write("TriggerEnter", other.gameObject()->name()); }
    void OnTriggerStay(engine::Collider& other) override { Write("TriggerStay", other.gameObject()->name()); }
    void OnTriggerExit(engine::Collider& other) override { Write("TriggerExit", other.gameObject()->name()); }
    void OnCollisionEnter(const engine::Collision& c) override {
        // Only Enter keeps a copy of the collision, so the vector holds one element per contact
        // begun and not one per step.
        collisions.push_back(c);
        Write("CollisionEnter", c.gameObject->name());
    }
    void OnCollisionStay(const engine::Collision& c) override { Write("CollisionStay", c.gameObject->name()); }
    void OnCollisionExit(const engine::Collision& c) override { Write("CollisionExit", c.gameObject->name()); }

private:
    void Write(const char* hook, const std::string& other) {
        // The label comes first so that objects sharing the log can be told apart, as in
        // "zone.TriggerEnter:Mover".
        Entries().push_back(label + "." + hook + ":" + other);
    }
};

inline ContactLog* AddLog(engine::GameObject* go, const std::string& label) {
    auto* log = go->AddComponent<ContactLog>();
    log->label = label;
    return log;
}

// The log with repeated neighbours folded ("x", "x", "y" -> "x", "y").
inline std::vector<std::string> Folded(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // Only the last kept entry is compared, so "x", "y", "x" stays as it is. This makes a run
        // of Stay entries count once, however many steps it lasted.
        if (out.empty() || out.back() != e) {
            out.push_back(e);
        }
    }
    return out;
}

} // namespace physicstest
