/*
 * Takes the canvas size from Screen on each call, uncached.
 */
#include "engine/scene/NullUICanvas.h"

#include "engine/scene/Screen.h"

namespace engine {

glm::vec2 NullUICanvas::size() const { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

} // namespace engine
