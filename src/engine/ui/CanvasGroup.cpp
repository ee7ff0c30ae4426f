/*
 * Combines the enabled groups from an object up through its parents: alphas multiply, and a flag
 * stays true only if every counted group allows it.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<CanvasGroup>("CanvasGroup"), true);
}

// A clamp alone would let NaN through.
void CanvasGroup::SetAlpha(float alpha) { alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f; }

CanvasGroup::Combined CanvasGroup::Of(const GameObject& object)
{
    Combined c;
    for (const Transform* t = object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled())
                continue;
            c.alpha *= std::clamp(g->alpha_, 0.0f, 1.0f);
            c.interactable = c.interactable && g->interactable_;
            c.blocksRaycasts = c.blocksRaycasts && g->blocksRaycasts_;
            // Takes effect after the whole object, so its other groups still count: 0.5 and 0.8
            // give 0.4.
            stop = stop || g->ignoreParentGroups_;
        }
        if (stop)
            break;
    }
    return c;
}

} // namespace engine
