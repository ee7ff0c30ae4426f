#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Text;
} // namespace engine

namespace korvan {

// The on-screen ad overlay: the latest interstitial result and error and
// the pacing text, shown once switched on (a hidden gesture of the settings
// screen); it stays on for the rest of the process.
class AdsDebugger : public engine::Component {
public:
    static AdsDebugger* instance;
    // The pacing text source.
    static std::function<std::string()> getText;
    static std::string lastError;
    static std::string lastInterResult;
    static bool debugMode;

    engine::Text* text = nullptr;

    static void Activate();
    // The overlay's text: result, error, then the pacing text.
    static std::string Compose();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;
};

} // namespace korvan
