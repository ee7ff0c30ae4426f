#pragma once

#include <array>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// The facade over a platform service that records the screen as a video
// and offers it for preview and sharing (apart from the game's own replays,
// which record the run's physics). This platform has no such service: every
// operation is inert and the flags stay false, so the screens that ask hide
// their video options. A platform with the service fills these in.
class ReplayManager : public engine::Component {
public:
    static ReplayManager* instance;

    static bool canRecord() { return false; }
    static bool isRecording() { return false; }
    static bool hasRecording() { return false; }
    static bool IsStarting() { return false; }

    static void Init() {}
    static void StartRecording(bool enableMic) { (void)enableMic; }
    static void StopRecording() {}
    // The preview of the recording at the anchor's place on the screen.
    static void ShowUI(const engine::RectTransform& anchor, std::function<void()> callback);
    static void ShowUI(glm::vec2 anchorPos, glm::vec2 anchorSize, std::function<void()> callback);
    static void Discard() {}

    // The anchor's place in screen-normalised units: its first world corner
    // over the screen size, and the span from its first to its third corner.
    static void AnchorToScreen(const std::array<glm::vec3, 4>& worldCorners, glm::vec2 screenSize, glm::vec2& pos,
                               glm::vec2& size);
};

} // namespace korvan
