/*
 * Runs one layout pass over a tree: it first flattens the active objects into arrays, then walks
 * them backwards for sizes and forwards for rectangles, once per axis. The arrays are built once
 * and serve both axes, so components must not be destroyed by the callbacks while the pass runs.
 */
#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponentKinds.h"

#include <vector>

namespace engine {

namespace {

// One pass's view of the tree: every active object in hierarchy order
// (parents before children) with its enabled layout elements and controllers.
struct Pass {
    // Half-open index ranges into the shared vectors below; indices stay valid when those vectors
    // grow, where pointers into them would not.
    struct Object {
        size_t elements, elementsEnd;
        size_t controllers, controllersEnd; // self controllers first
    };
    std::vector<Object> objects;
    std::vector<ILayoutElement*> elements;
    std::vector<ILayoutController*> controllers;

    void Collect(Transform* t)
    {
        GameObject* go = t->gameObject();
        // Returning here leaves out the whole subtree, as the recursion below is never reached.
        if (!go->activeInHierarchy())
            return;
        Object o{elements.size(), 0, controllers.size(), 0};
        const size_t n = go->componentCount();
        // Insertion point for the next self controller. With a group A, a fitter F and a group B
        // in component order, the list grows A, then F A, then F A B. It starts at this object's
        // first slot, so inserting never shifts the ranges of objects already collected.
        size_t selfEnd = controllers.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = go->GetComponentAt(i);
            const uint32_t kinds = UiComponentKinds::Of(*c);
            if (!(kinds & (UiComponentKinds::LayoutElement | UiComponentKinds::LayoutController)) || !c->enabled())
                continue;
            if (kinds & UiComponentKinds::LayoutElement)
                elements.push_back(dynamic_cast<ILayoutElement*>(c));
            if (kinds & UiComponentKinds::LayoutSelfController)
                controllers.insert(controllers.begin() + static_cast<std::ptrdiff_t>(selfEnd++), dynamic_cast<ILayoutController*>(c));
            else if (kinds & UiComponentKinds::LayoutController)
                controllers.push_back(dynamic_cast<ILayoutController*>(c));
        }
        // The ranges must be closed and the object stored before the recursion: children append to
        // the same vectors, and parents have to precede them in the list.
        o.elementsEnd = elements.size();
        o.controllersEnd = controllers.size();
        objects.push_back(o);
        for (size_t i = 0; i < t->childCount(); ++i)
            Collect(t->GetChild(i));
    }

    void Run(int axis)
    {
        // Sizes: children before parents (hierarchy order backwards).
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            for (size_t i = o->elements; i < o->elementsEnd; ++i) {
                if (axis == 0)
                    elements[i]->CalculateLayoutInputHorizontal();
                else
                    elements[i]->CalculateLayoutInputVertical();
            }
        // Rectangles: parents before children.
        for (const Object& o : objects)
            for (size_t i = o.controllers; i < o.controllersEnd; ++i) {
                if (axis == 0)
                    controllers[i]->SetLayoutHorizontal();
                else
                    controllers[i]->SetLayoutVertical();
            }
    }
};

} // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root)
{
    Pass pass;
    pass.Collect(root.transform());
    // Widths are finished before any height is calculated, so a height that depends on the width,
    // as with wrapped text, sees the new one.
    pass.Run(0);
    pass.Run(1);
}

void LayoutRebuilder::MarkLayoutForRebuild() { CanvasUpdateRegistry::MarkLayoutDirty(); }

} // namespace engine
