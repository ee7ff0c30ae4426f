#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace engine {
class Image;
}

namespace korvan {

// The bridge between the front end (or a finished run) and the game scene:
// applies the theme's world atlas to the shared world material, then loads
// the game scene in the background with its activation held until the load
// is built, while a loading bar rises at twice the splash bar's speed (two
// full bars a second of game time), never passing the loader's target.
class BridgeScene : public engine::Component {
public:
    // The scene loaded (the game scene).
    static inline int nextScene = 1;
    static constexpr int BRIDGE_SCENE = 3;
    static constexpr float LOAD_CAP = 0.9f;

    // Stores the scene to load and loads the bridge at once.
    static void LoadNextScene(int next);
    // A canvas with the loading bar, under `parent` (the bridge scene's).
    static engine::Image* BuildLoadingBar(engine::Transform* parent);

    engine::Image* loadingBar = nullptr;
    float fillTarget = 0.0f;

    float fill() const;
    bool released() const { return released_; }

    void Start() override;

private:
    engine::Task LoadScene();
    engine::Task LoadingBar();
    bool released_ = false;
};

} // namespace korvan
