/*
 * Stores the sizes set by hand and marks the layout dirty when one changes or the component is
 * switched on or off, so a later pass reads them through the getters.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/CanvasUpdateRegistry.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<LayoutElement>("LayoutElement"), true);

// Writing the value already held returns early and asks for no layout pass; a NaN never equals
// itself, so storing one marks the layout dirty each time.
void Set(float& field, float v)
{
    if (field == v)
        return;
    field = v;
    CanvasUpdateRegistry::MarkLayoutDirty();
}
} // namespace

void LayoutElement::SetIgnoreLayout(bool v)
{
    ignoreLayout_ = v;
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void LayoutElement::SetMinWidth(float v) { Set(minWidth_, v); }
void LayoutElement::SetMinHeight(float v) { Set(minHeight_, v); }
void LayoutElement::SetPreferredWidth(float v) { Set(preferredWidth_, v); }
void LayoutElement::SetPreferredHeight(float v) { Set(preferredHeight_, v); }
void LayoutElement::SetFlexibleWidth(float v) { Set(flexibleWidth_, v); }
void LayoutElement::SetFlexibleHeight(float v) { Set(flexibleHeight_, v); }

void LayoutElement::SetLayoutPriority(int v)
{
    layoutPriority_ = v;
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void LayoutElement::OnEnable() { CanvasUpdateRegistry::MarkLayoutDirty(); }
void LayoutElement::OnDisable() { CanvasUpdateRegistry::MarkLayoutDirty(); }

} // namespace engine
