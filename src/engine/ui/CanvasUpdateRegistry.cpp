/*
 * Runs the layout of all drawing canvases when the shared dirty flag is set, and ignores marks and
 * nested calls while it runs.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
bool g_dirty = true;
bool g_running = false;
} // namespace

void CanvasUpdateRegistry::MarkLayoutDirty()
{
    if (!g_running)
        g_dirty = true;
}

bool CanvasUpdateRegistry::layoutDirty() { return g_dirty; }
bool CanvasUpdateRegistry::runningLayout() { return g_running; }

void CanvasUpdateRegistry::PerformLayout()
{
    if (!g_dirty || g_running)
        return;
    g_running = true;
    // Clears the running flag even if a layout throws; g_dirty then stays set, so the next call
    // tries again.
    struct Guard {
        ~Guard() { g_running = false; }
    } guard;
    for (Canvas* c : Canvas::DrawOrder()) {
        if (auto* rt = c->GetComponent<RectTransform>())
            LayoutRebuilder::ForceRebuildLayoutImmediate(*rt);
    }
    g_dirty = false;
}

} // namespace engine
