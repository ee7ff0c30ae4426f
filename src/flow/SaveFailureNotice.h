#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Text;
class Transform;
} // namespace engine

namespace korvan {

// Tells the player, once per process, that their progress could not be
// saved: a line over every screen for a few seconds after the first save
// that did not reach the disk (a full disk, a folder that cannot be
// written). Lives on the global object.
class SaveFailureNotice : public engine::Component {
public:
    static constexpr float SHOW_SECONDS = 8.0f;
    static constexpr float POLL_SECONDS = 0.5f;

    // Builds the (hidden) overlay under `parent`.
    static SaveFailureNotice* Create(engine::Transform* parent);

    // The text shown for a save error.
    static std::string Message(const std::string& error);

    bool shown() const { return shown_; }

    void Update() override;

private:
    engine::Text* text_ = nullptr;
    engine::GameObject* overlay_ = nullptr;
    float untilPoll_ = 0.0f;
    float untilHide_ = 0.0f;
    bool shown_ = false;
};

} // namespace korvan
