#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

void Calculate(Transform* t, int axis)
{
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy())
        return;
    for (size_t i = 0; i < t->childCount(); ++i)
        Calculate(t->GetChild(i), axis);
    for (size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->GetComponentAt(i);
        if (auto* e = dynamic_cast<ILayoutElement*>(c); e && c->enabled()) {
            if (axis == 0)
                e->CalculateLayoutInputHorizontal();
            else
                e->CalculateLayoutInputVertical();
        }
    }
}

void Control(Transform* t, int axis)
{
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy())
        return;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < go->componentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            auto* ctl = dynamic_cast<ILayoutController*>(c);
            if (!ctl || !c->enabled())
                continue;
            const bool self = dynamic_cast<ILayoutSelfController*>(c) != nullptr;
            if (self != (pass == 0))
                continue;
            if (axis == 0)
                ctl->SetLayoutHorizontal();
            else
                ctl->SetLayoutVertical();
        }
    }
    for (size_t i = 0; i < t->childCount(); ++i)
        Control(t->GetChild(i), axis);
}

} // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root)
{
    Transform* t = root.transform();
    Calculate(t, 0);
    Control(t, 0);
    Calculate(t, 1);
    Control(t, 1);
}

void LayoutRebuilder::MarkLayoutForRebuild() { CanvasUpdateRegistry::MarkLayoutDirty(); }

} // namespace engine
