/*
 * Shows one level of a group by enabling its renderers and disabling those of the other levels. In
 * LateUpdate a forced level goes straight to Show; otherwise Apply measures the object with
 * RelativeHeight, picks a level with LevelFor and hands that to Show. `current_` and `applied_`
 * remember what was last switched, so an unchanged level costs nothing. Code that makes this
 * memory stale must clear `applied_`, or the next Show may skip its work.
 */
#include "engine/render/LODGroup.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Transform.h"

namespace engine {

void LODGroup::SetLODs(std::vector<LOD> lods)
{
    // Renderers dropped from the group are left showing.
    for (const LOD& old : lods_)
        for (const Ref<RendererComponent>& r : old.renderers)
            if (r)
                r->SetEnabled(true);
    // The new renderers keep their state until the next Show. List the levels from the highest
    // limit to the lowest, since LevelFor takes the first one that fits.
    lods_ = std::move(lods);
    current_ = -1;
    applied_ = false;
}

// Renderers switched off by Show count too, so the result doesn't depend on the level shown.
void LODGroup::RecalculateBounds()
{
    bool any = false;
    Bounds all;
    for (const LOD& lod : lods_)
        for (const Ref<RendererComponent>& r : lod.renderers) {
            if (!r)
                continue;
            const Bounds b = r->worldBounds();
            // The first box is copied, not merged, so the starting value of `all` never counts.
            if (any)
                all.Encapsulate(b);
            else
                all = b;
            any = true;
        }
    // With no renderers the old size and reference point stay.
    if (!any)
        return;
    const glm::vec3 scale = glm::abs(transform()->lossyScale());
    // RelativeHeight multiplies by the same largest scale: an extent of 6 at scale 2 is stored as
    // 3. The floor avoids dividing by zero.
    const float largestScale = std::max({scale.x, scale.y, scale.z, 1e-6f});
    const glm::vec3 s = all.size();
    size = std::max({s.x, s.y, s.z}) / largestScale;
    localReferencePoint = transform()->InverseTransformPoint(all.center);
}

void LODGroup::ForceLOD(int index)
{
    // An index past the end pins the last level: 5 in a group of three gives 2. In an empty group
    // it gives -1, which is no pin.
    forced_ = index < 0 ? -1 : std::min(index, lodCount() - 1);
    if (forced_ >= 0)
        Show(forced_);
    else
        applied_ = false;
}

// With limits 0.6, 0.3 and 0.1, a height of 0.4 gives level 1, or level 2 if `maximumLODLevel` is
// 2. A height of 0.05 gives -1 either way.
int LODGroup::LevelFor(float relativeHeight) const
{
    const int first = std::min(QualitySettings::maximumLODLevel(), lodCount() - 1);
    for (int i = 0; i < lodCount(); ++i)
        if (relativeHeight >= lods_[static_cast<size_t>(i)].screenRelativeTransitionHeight)
            return std::max(i, first);
    return -1;
}

float LODGroup::RelativeHeight(const Camera& camera) const
{
    const glm::vec3 scale = glm::abs(transform()->lossyScale());
    const float worldSize = size * std::max({scale.x, scale.y, scale.z});
    float height;
    if (camera.orthographic) {
        height = worldSize / (2.0f * std::max(camera.orthographicSize, 1e-6f));
    } else {
        const glm::vec3 point = transform()->TransformPoint(localReferencePoint);
        const float distance = glm::length(point - camera.transform()->position());
        // For size 2 at scale 1, distance 10 and a 60 degree view: 2 / (2 × 10 × 0.577) = 0.173
        // before the bias. The clamp keeps the tangent above zero and finite.
        const float halfTan = std::tan(glm::radians(std::clamp(camera.fieldOfView, 1e-3f, 179.0f)) * 0.5f);
        height = distance > 1e-6f ? worldSize / (2.0f * distance * halfTan) : std::numeric_limits<float>::infinity();
    }
    return height * QualitySettings::lodBias();
}

void LODGroup::Show(int level)
{
    // `current_` alone is not enough: -1 stands both for culled and for nothing applied yet.
    if (applied_ && level == current_)
        return;
    // Switch the others off first, so a renderer in two levels stays on.
    for (int i = 0; i < lodCount(); ++i)
        if (i != level)
            for (const Ref<RendererComponent>& r : lods_[static_cast<size_t>(i)].renderers)
                if (r)
                    r->SetEnabled(false);
    if (level >= 0 && level < lodCount())
        for (const Ref<RendererComponent>& r : lods_[static_cast<size_t>(level)].renderers)
            if (r)
                r->SetEnabled(true);
    current_ = level;
    applied_ = true;
}

void LODGroup::Apply(const Camera& camera)
{
    Show(forced_ >= 0 ? forced_ : LevelFor(RelativeHeight(camera)));
}

// Makes the next Show write every renderer again, since OnDisable left them all on.
void LODGroup::OnEnable() { applied_ = false; }

void LODGroup::OnDisable()
{
    // Without the group every level shows, as authored.
    for (const LOD& lod : lods_)
        for (const Ref<RendererComponent>& r : lod.renderers)
            if (r)
                r->SetEnabled(true);
    // `forced_` is kept, so a pinned level comes back when the group is enabled again.
    applied_ = false;
    current_ = -1;
}

void LODGroup::LateUpdate()
{
    // A pinned level needs no camera. Without a pin or a main camera the renderers stay as they
    // are.
    if (forced_ >= 0) {
        Show(forced_);
        return;
    }
    if (const Camera* camera = Camera::main())
        Apply(*camera);
}

const bool registeredByName = (ComponentRegistry::Register<LODGroup>("LODGroup"), true);

} // namespace engine
