#pragma once

#include <cstdint>

namespace engine {

// What the canvases must redo before they draw: layout (set by any change of
// size, content or activity of a UI object) is recomputed once per frame when
// marked. Graphics keep their own rebuild flags.
class CanvasUpdateRegistry {
public:
    static void MarkLayoutDirty();
    static bool layoutDirty();
    // While the layout pass runs, the changes it makes mark nothing.
    static bool runningLayout();

    // Runs the layout of every canvas when marked (also called by the
    // canvases before they draw and by the event system before ray casts).
    static void PerformLayout();

private:
    friend class Canvas;
};

} // namespace engine
