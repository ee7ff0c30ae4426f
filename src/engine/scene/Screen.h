#pragma once

namespace engine {

// The screen (or window) the game draws to. The window layer sets it; the
// default is a 1920 × 1080 landscape screen at 160 dots per inch.
class Screen {
public:
    enum class Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

    static int width();
    static int height();
    static float dpi();
    static Orientation orientation();

    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void SetOrientation(Orientation orientation);
    static void Reset();
};

} // namespace engine
