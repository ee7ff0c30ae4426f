#pragma once

#include <deque>
#include <vector>

#include "engine/render/LineStrip.h"
#include "engine/render/RendererComponent.h"

namespace engine {

// A ribbon left behind a moving object: while a trail is on, a point is
// dropped wherever the object has moved `minVertexDistance` from the last
// one (the newest end follows the object every frame); each point fades
// out over `time` seconds of game time, its width and colour going from
// the start values (new) to the end values (old). StartTrail begins a new
// trail (the older ones stay until they fade), EndTrail leaves the current
// one where it is; `emitting` says whether a trail is on. Drawn with the
// first material; points are in world space.
class TrailRenderer : public RendererComponent {
public:
    static void RegisterFields(ComponentFields<TrailRenderer>& f)
    {
        RendererComponent::RegisterFields(f);
        f.Field("time", &TrailRenderer::time);
        f.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
        f.Field("startWidth", &TrailRenderer::startWidth);
        f.Field("endWidth", &TrailRenderer::endWidth);
        f.Field("startColor", &TrailRenderer::startColor);
        f.Field("endColor", &TrailRenderer::endColor);
        f.Field("alignment", &TrailRenderer::alignment);
        f.Field("textureMode", &TrailRenderer::textureMode);
        f.Field("emitting", &TrailRenderer::emitting);
    }

    float time = 5.0f;
    float minVertexDistance = 0.1f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;
    bool emitting = true;

    void StartTrail();
    void EndTrail();
    // Removes every trail (a trail that is on starts again from here).
    void Clear();

    struct TrailPoint {
        glm::vec3 position{0.0f};
        float birth = 0.0f; // game time
    };
    // Trails, oldest first; the last is the current one while emitting.
    const std::deque<std::vector<TrailPoint>>& trails() const { return trails_; }
    int trailCount() const { return static_cast<int>(trails_.size()); }

    // Samples the object's position and drops faded points (run after every
    // frame; tests may call it directly).
    void Sample(float now);
    // The ribbon points of every trail at game time `now`.
    std::vector<std::vector<LineStrip::Point>> RibbonPoints(float now) const;

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Begin(float now);

    std::deque<std::vector<TrailPoint>> trails_;
    bool current_ = false; // the last trail is growing
    mutable LineStrip::CameraMeshes meshes_;
};

} // namespace engine
