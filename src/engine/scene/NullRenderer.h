#pragma once

#include <cstdint>

#include "engine/scene/RenderSettings.h"
#include "engine/scene/Renderer.h"

namespace engine {

// Draws nothing; keeps what it was given so tests can check it.
class NullRenderer final : public Renderer {
public:
    void Render(const RenderFrame& frame) override;

    uint64_t framesRendered() const { return framesRendered_; }
    // The render settings of the last frame rendered.
    const RenderSettings& lastSettings() const { return lastSettings_; }

private:
    uint64_t framesRendered_ = 0;
    RenderSettings lastSettings_;
};

} // namespace engine
