/*
 * Records where an object has been as lists of timed points and draws them as fading ribbons.
 * LateUpdate calls Sample, which opens or closes a trail to match `emitting`, moves the head,
 * fixes points and removes faded ones; CollectDraws then builds a mesh from what is left. While
 * current_ is set, trails_ is not empty and its last entry is the growing one. Setting `emitting`
 * directly also works, as the next Sample catches up.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

// Starts with two points in one place: the first is fixed, the second is the head that Sample
// overwrites each frame.
void TrailRenderer::Begin(float now)
{
    trails_.push_back({TrailPoint{transform()->position(), now}, TrailPoint{transform()->position(), now}});
    current_ = true;
}

void TrailRenderer::StartTrail()
{
    emitting = true;
    // The trail before is cut off as last sampled; unlike EndTrail, this does not move its head.
    current_ = false;
    Begin(Time::GameTime());
}

void TrailRenderer::EndTrail()
{
    emitting = false;
    if (current_ && !trails_.empty()) {
        // The head stays where the object was last sampled.
        std::vector<TrailPoint>& t = trails_.back();
        // Only the position changes; birth stays at the last sample, so the fade is not prolonged.
        t.back().position = transform()->position();
    }
    current_ = false;
}

void TrailRenderer::Clear()
{
    trails_.clear();
    current_ = false;
}

void TrailRenderer::OnEnable()
{
    RendererComponent::OnEnable();
    // A trail never jumps from where the object was when it went away.
    current_ = false;
}

void TrailRenderer::LateUpdate() { Sample(Time::GameTime()); }

void TrailRenderer::Sample(float now)
{
    if (emitting && !current_)
        Begin(now);
    else if (!emitting && current_)
        EndTrail();
    if (current_) {
        std::vector<TrailPoint>& t = trails_.back();
        const glm::vec3 here = transform()->position();
        // The newest point follows the object; a fixed point is left behind
        // once it is far enough from the one before.
        t.back() = TrailPoint{here, now};
        // Distance is measured from the last fixed point, not from the previous frame. With a
        // spacing of 0.1 and steps of 0.04, the third step (0.12) fixes the head and adds a new
        // one on top of it. The small floor stops a resting object from adding a point per frame
        // when the spacing is 0.
        if (t.size() >= 2 && glm::length(here - t[t.size() - 2].position) >= std::max(minVertexDistance, 1e-4f))
            t.push_back(TrailPoint{here, now});
    }
    // Faded points go; a finished trail goes with its last segment.
    const float life = std::max(time, 1e-4f);
    for (size_t i = 0; i < trails_.size();) {
        std::vector<TrailPoint>& t = trails_[i];
        const bool growing = current_ && i + 1 == trails_.size();
        size_t drop = 0;
        // Points are in order of birth, so the scan stops at the first young one. With life 5 and
        // now 12, births 6, 6.5, 8 and 12 give drop = 2, lowered to 1 below, so 6.5 stays as the
        // tail.
        while (drop < t.size() && now - t[drop].birth >= life)
            ++drop;
        // Keep one faded point as the tail while a younger one remains.
        if (drop > 0 && drop < t.size())
            --drop;
        t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(drop));
        // The growing trail is spared because current_ promises that it exists. After an erase, i
        // already names the next trail.
        if (!growing && (t.size() < 2 || now - t.back().birth >= life)) {
            trails_.erase(trails_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

std::vector<std::vector<LineStrip::Point>> TrailRenderer::RibbonPoints(float now) const
{
    std::vector<std::vector<LineStrip::Point>> out;
    const float life = std::max(time, 1e-4f);
    for (const std::vector<TrailPoint>& t : trails_) {
        std::vector<LineStrip::Point> points;
        // From the oldest point to the newest.
        for (const TrailPoint& p : t) {
            // The kept tail can be older than life; the clamp holds it at the end values. At half
            // of life, widths 1 and 0 give 0.5.
            const float age = std::clamp((now - p.birth) / life, 0.0f, 1.0f);
            points.push_back({p.position, startWidth + (endWidth - startWidth) * age,
                              Color::LerpUnclamped(startColor, endColor, age)});
        }
        out.push_back(std::move(points));
    }
    return out;
}

Bounds TrailRenderer::worldBounds() const
{
    bool any = false;
    glm::vec3 lo(0.0f), hi(0.0f);
    // Half the larger width, added on each axis, covers the ribbon whichever way it faces; abs
    // allows for negative widths.
    const float reach = std::max(std::abs(startWidth), std::abs(endWidth)) * 0.5f;
    for (const std::vector<TrailPoint>& t : trails_)
        for (const TrailPoint& p : t) {
            // The first point sets both corners; otherwise the box would take in the world origin.
            lo = any ? glm::min(lo, p.position - reach) : p.position - reach;
            hi = any ? glm::max(hi, p.position + reach) : p.position + reach;
            any = true;
        }
    if (!any)
        return Bounds(transform()->position(), glm::vec3(0.0f));
    return Bounds::FromMinMax(lo, hi);
}

void TrailRenderer::CollectDraws(const RenderView& view, DrawList& out) const
{
    const Material* material = MaterialFor(0);
    if (!material || trails_.empty())
        return;
    LineStrip::Lists lists;
    // For View alignment this is the camera's position, otherwise a direction.
    const glm::vec3 facing = alignment == LineAlignment::View ? view.position : transform()->forward();
    for (const auto& points : RibbonPoints(Time::GameTime()))
        LineStrip::Append(points, alignment, facing, textureMode, lists);
    if (lists.indices.empty())
        return;
    // A ribbon facing the viewer differs between cameras, so meshes are kept per camera. They live
    // in a member because the draw record only points to its mesh.
    Mesh& mesh = meshes_.For(view.camera, Time::FrameCount());
    LineStrip::ToMesh(std::move(lists), mesh);
    DrawRecord r;
    r.mesh = &mesh;
    r.material = material;
    r.layer = layer();
    r.sortDistance = view.SortDistance(mesh.bounds().center);
    r.instanceable = false;
    out.Add(r);
}

const bool registeredByName = (ComponentRegistry::Register<TrailRenderer>("TrailRenderer"), true);

} // namespace engine
