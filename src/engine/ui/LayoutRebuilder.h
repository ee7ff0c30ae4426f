#pragma once

namespace engine {

class RectTransform;

// The layout pass over a tree of UI objects (see ILayoutElement).
class LayoutRebuilder {
public:
    // Runs the pass over `root` and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform& root);
    // Asks for a pass before the next drawing.
    static void MarkLayoutForRebuild();
};

} // namespace engine
