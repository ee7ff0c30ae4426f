#pragma once

#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

namespace korvan {

class UIFader;

// The overlay over every scene: its fader (faded in at start when asked)
// and the loading indicator.
class GlobalUI : public engine::Component {
public:
    static inline GlobalUI* Instance = nullptr;
    static bool hasInstance() { return Instance != nullptr; }

    bool fadeOnStart = false;
    UIFader* fader = nullptr;
    engine::GameObject* loading = nullptr;

    // Shows or hides the loading indicator.
    void ShowLoading(bool show);
    // The overlay of the process, once: a canvas over every scene with its
    // loading indicator, kept across scene loads (DontUnload). The one
    // there is when it exists.
    static GlobalUI* Create();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

} // namespace korvan
