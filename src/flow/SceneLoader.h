#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace korvan {

// Loads a scene in the background with its activation held until the
// progress reaches its cap (0.9: built) and the owner lets it go, as the
// splash and the bridge do. `progress` follows the load for a loading bar:
// it rises through the fill targets of the owner's steps and never passes
// `cap` before the scene is ready.
class SceneLoader : public engine::Component {
public:
    std::string nextScene;
    // Seconds the load waits before it starts.
    float delay = 0.0f;
    // Frames the built scene is held before it replaces this one.
    int holdFrames = 1;
    float cap = 0.9f;
    float progress = 0.0f;
    bool startOnAwake = true;

    void Begin();
    void Start() override;
    bool started() const { return started_; }

private:
    engine::Task Load();
    bool started_ = false;
};

} // namespace korvan
