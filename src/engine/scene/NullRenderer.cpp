/*
 * Counts frames and copies their settings; a null pointer keeps the previous ones.
 */
#include "engine/scene/NullRenderer.h"

namespace engine {

void NullRenderer::Render(const RenderFrame& frame)
{
    ++framesRendered_;
    if (frame.settings)
        lastSettings_ = *frame.settings;
}

} // namespace engine
