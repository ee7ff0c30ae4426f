#include "shop/ItemPreviewObject.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Bounds.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
// A skinned mesh by its bind-pose box (its culling box hangs from its root
// bone), any other renderer by its world bounds.
engine::Bounds ShownBounds(const engine::RendererComponent& renderer)
{
    const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer);
    if (!skinned || !skinned->sharedMesh())
        return renderer.worldBounds();
    const engine::Bounds local = skinned->sharedMesh()->bounds();
    const glm::mat4& m = skinned->transform()->localToWorldMatrix();
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner = local.center + local.extents * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return engine::Bounds((lo + hi) * 0.5f, hi - lo);
}
} // namespace

engine::Transform* ItemPreviewObject::model() const
{
    return transform()->Find("Model");
}

void ItemPreviewObject::Fit()
{
    engine::Transform* m = model();
    if (!m)
        return;
    m->SetLocalScale(glm::vec3(1.0f));
    m->SetLocalPosition(glm::vec3(0.0f));
    bool any = false;
    engine::Bounds bounds;
    for (engine::RendererComponent* r : m->gameObject()->GetComponentsInChildren<engine::RendererComponent>()) {
        if (!r->enabled() || !r->gameObject()->activeInHierarchy())
            continue;
        const engine::Bounds b = ShownBounds(*r);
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
    const float k = cellSize / std::max({size.x, size.y, 1e-3f});
    m->SetLocalScale(glm::vec3(k));
    m->SetLocalPosition(-centre * k);
}

} // namespace korvan
