/*
 * Measures the shown parts of the model in world space, brings the result into the root's space,
 * then rescales and shifts the model so its centre lands on the root and its larger side fills the
 * cell.
 */
#include "shop/ItemPreviewObject.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Bounds.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/ItemPreviewSystem.h"

namespace korvan {

engine::Transform* ItemPreviewObject::model() const
{
    return transform()->Find("Model");
}

void ItemPreviewObject::Fit()
{
    engine::Transform* m = model();
    if (!m)
        return;
    // Reset first, so the fit of the last item does not enter the measurement.
    m->SetLocalScale(glm::vec3(1.0f));
    m->SetLocalPosition(glm::vec3(0.0f));
    bool any = false;
    engine::Bounds bounds;
    for (engine::RendererComponent* r : m->gameObject()->GetComponentsInChildren<engine::RendererComponent>()) {
        if (!r->enabled() || !r->gameObject()->activeInHierarchy())
            continue;
        const engine::Bounds b = ItemPreviewSystem::ModelBounds(*r);
        if (any)
            bounds.Encapsulate(b);
        else
            bounds = b;
        any = true;
    }
    if (!any)
        return;
    // In the root's own space (a root is only ever turned about its up axis).
    const float scale = std::max(1e-6f, std::abs(transform()->lossyScale().x));
    const glm::vec3 centre = transform()->InverseTransformPoint(bounds.center);
    const glm::vec3 size = bounds.size() / scale;
    // Width and height decide, not depth: with a cell of 1, a model 2 wide and 0.5 high gets k =
    // 0.5. The floor avoids a division by zero.
    const float k = cellSize / std::max({size.x, size.y, 1e-3f});
    m->SetLocalScale(glm::vec3(k));
    // Scaling has moved the centre to centre * k, hence the factor.
    m->SetLocalPosition(-centre * k);
}

} // namespace korvan
