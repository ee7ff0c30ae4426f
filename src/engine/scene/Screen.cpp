/*
 * Keeps the screen's size, density and orientation in one process-wide state that the setters
 * overwrite and the getters read back.
 */
#include "engine/scene/Screen.h"

namespace engine {

namespace {
struct ScreenState {
    int width = 1920;
    int height = 1080;
    float dpi = 160.0f;
    Screen::Orientation orientation = Screen::Orientation::LandscapeLeft;
};

ScreenState& S()
{
    static ScreenState s;
    return s;
}
} // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
Screen::Orientation Screen::orientation() { return S().orientation; }
void Screen::SetSize(int width, int height)
{
    // A size below 1 becomes 1, so neither side is set to zero: SetSize(0, 720) gives 1 × 720.
    S().width = width > 0 ? width : 1;
    S().height = height > 0 ? height : 1;
}
// Zero, negative and NaN densities become 160.
void Screen::SetDpi(float dpi) { S().dpi = dpi > 0.0f ? dpi : 160.0f; }
void Screen::SetOrientation(Orientation orientation) { S().orientation = orientation; }
void Screen::Reset() { S() = ScreenState{}; }

} // namespace engine
