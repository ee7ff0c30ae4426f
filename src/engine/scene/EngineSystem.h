#pragma once

namespace engine {

class UICanvas;

// A part of the engine stepped by the frame loop beside the components:
// the physics world (stepped after the FixedUpdate hooks of each fixed step,
// where it delivers contacts through engine::Contacts), animation, audio.
// Register with Engine::AddSystem; every call happens on the main thread.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // After the FixedUpdate hooks of each fixed step.
    virtual void OnFixedStep(float fixedDeltaTime) { (void)fixedDeltaTime; }
    // After the Update hooks and the tasks of each frame, before LateUpdate.
    virtual void OnUpdate(float deltaTime) { (void)deltaTime; }
    // After the LateUpdate hooks of each frame.
    virtual void OnLateUpdate() {}
    // Between the UI canvas's BeginFrame and EndFrame of each frame: the
    // time to submit UI meshes.
    virtual void OnDrawUI(UICanvas& canvas) { (void)canvas; }
    // When the engine shuts down, before any object is destroyed. Every
    // system is unregistered afterwards; add it again after the next Init.
    virtual void OnShutdown() {}
};

} // namespace engine
