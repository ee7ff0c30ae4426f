/*
 * Emits particles in viewport units, moves them each step and draws them as quads. Bling picks a
 * burst or a stream, and a stream is a series of bursts over several frames. Process must be
 * called regularly: it advances the particles, removes arrivals, counts them against the waiting
 * callbacks and marks the mesh for rebuilding. OnPopulateMesh then turns the surviving particles
 * into geometry. Particles point into parameter copies held by streamParams_, which may be freed
 * only when no particle is left.
 */
#include "ui/UIBlingRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace korvan {

namespace {

// A uniformly random point inside the unit circle.
glm::vec2 InsideUnitCircle()
{
    // Draws from the enclosing square until a point lands in the circle, which keeps the density
    // even; about 79% of the draws are accepted.
    for (;;) {
        glm::vec2 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f)
            return p;
    }
}

} // namespace

float UIBlingRenderer::Item::sqrDistance() const
{
    glm::vec2 d = target - pos;
    return d.x * d.x + d.y * d.y;
}

bool UIBlingRenderer::Item::Update(float deltaTime)
{
    // The pull grows with age: at speed 1 and steps of 0.1 the particle covers 10% of the
    // remaining way, then 20% of what is left. Once progression reaches 1 it lands on the target,
    // so at speed 2 it arrives within about half a second.
    progression += speed * deltaTime;
    // The push comes before the pull, so a full pull cancels it and the particle can still arrive.
    pos += impulse * deltaTime;
    pos = pos + (target - pos) * std::min(progression, 1.0f);
    impulse = impulse * (1.0f - std::min(progression * convergence, 1.0f));
    // A squared distance, so arrival means within about 0.03 viewport units.
    return sqrDistance() < 0.001f;
}

bool UIBlingRenderer::ActionCounter::Increment()
{
    // With a count of 3, the first two arrivals return false and the third runs the callback.
    if (--count > 0)
        return false;
    if (callback)
        callback();
    return true;
}

void UIBlingRenderer::Initialise(std::string spritePath, int maxCountGiven, Params params)
{
    sprite = std::move(spritePath);
    maxCount = maxCountGiven;
    blingParams = std::move(params);
    // Particles in flight vanish here, and their waiting callbacks are dropped without running.
    activeItems.clear();
    activeCounters.clear();
}

engine::TaskHandle UIBlingRenderer::Bling(int amount, glm::vec2 viewportPos, glm::vec2 viewportTarget, float aspect,
                                          const Params* customParams, std::function<void()> onComplete)
{
    const Params& params = customParams ? *customParams : blingParams;
    if (params.maxEmissionDuration > 0.0f)
        return StartTask(EmitStreamBling(amount, viewportPos, viewportTarget, aspect, params, std::move(onComplete)));
    EmitBurstBling(amount, viewportPos, viewportTarget, aspect, params, std::move(onComplete));
    return {};
}

void UIBlingRenderer::EmitBurstBling(int amount, glm::vec2 pos, glm::vec2 target, float aspect, const Params& params,
                                     std::function<void()> onComplete)
{
    // No particle would ever arrive to count down, so the callback is not kept either.
    if (amount <= 0)
        return;
    // The curve outlives the emission: streams keep their own copy.
    streamParams_.push_back(std::make_unique<Params>(params));
    // Growing the vector moves the unique_ptrs but not the Params they own, so this pointer stays
    // valid for older particles too.
    const engine::AnimationCurve* curve = &streamParams_.back()->scaleOverLifetime;
    for (int i = 0; i < amount; ++i) {
        Item item;
        item.speed = params.speed;
        item.size = params.size;
        item.impulseScale = params.impulseScale;
        item.convergence = params.convergence;
        item.scaleOverLifetime = curve;
        item.pos = pos;
        item.target = target;
        item.startSqrMagnitude = item.sqrDistance();
        glm::vec2 push = InsideUnitCircle() * params.impulseScale;
        // Viewport units differ in pixels across and up. On a 1920x1080 screen a push of 0.1 is
        // 192 pixels across, and 0.1 * 1.78 of the height is 192 pixels too, so the spread stays
        // round.
        push.y *= aspect;
        item.impulse = push;
        activeItems.push_back(item);
    }
    if (onComplete)
        activeCounters.push_back({amount, std::move(onComplete)});
    SetVerticesDirty();
}

// Takes params by value because the coroutine resumes on later frames, when the caller's object
// may be gone.
engine::Task UIBlingRenderer::EmitStreamBling(int amount, glm::vec2 pos, glm::vec2 target, float aspect, Params params,
                                              std::function<void()> onComplete)
{
    const float dt = engine::Time::DeltaTime();
    const double batches = dt > 0.0f ? params.maxEmissionDuration / dt : 1.0;
    // With 100 particles over 0.5 seconds at 0.02 per frame there are 25 batches of 4. Ten
    // particles would round to 0 per frame, so the minimum of 1 keeps the loop advancing. The
    // frame time is sampled once, at the start.
    const int perFrame = std::max(static_cast<int>(std::nearbyint(static_cast<double>(amount) / batches)), 1);
    int remaining = amount;
    while (remaining > 0) {
        const int n = std::min(perFrame, remaining);
        EmitBurstBling(n, pos, target, aspect, params, onComplete);
        remaining -= n;
        co_await engine::NextFrame{};
    }
}

void UIBlingRenderer::Process(float deltaTime)
{
    if (activeItems.empty())
        return;
    // Walks backwards so that erasing an element does not shift one still to be visited.
    for (size_t i = activeItems.size(); i-- > 0;) {
        if (!activeItems[i].Update(deltaTime))
            continue;
        activeItems.erase(activeItems.begin() + static_cast<std::ptrdiff_t>(i));
        // Arrivals are not matched to their own emission: whichever particle lands counts for the
        // oldest waiting callback.
        if (!activeCounters.empty() && activeCounters.front().Increment())
            activeCounters.erase(activeCounters.begin());
    }
    // No particle is left to point at a curve, so the copies can go.
    if (activeItems.empty())
        streamParams_.clear();
    // Needed after the last arrival too, or its quad would stay in the mesh.
    SetVerticesDirty();
}

void UIBlingRenderer::OnPopulateMesh(engine::VertexHelper& vh)
{
    vh.Clear();
    auto* rect = gameObject()->GetComponent<engine::RectTransform>();
    const glm::vec2 area = rect ? rect->rect().size() : glm::vec2(0.0f);
    for (const Item& item : activeItems) {
        // Viewport 0.5 maps to the middle of the rectangle: on a 640x360 area, (1, 0.5) becomes
        // (320, 0).
        const glm::vec2 c = (item.pos - glm::vec2(0.5f)) * area;
        // Based on squared distances, so halfway to the target gives 0.75, not 0.5. A push away
        // from the target can make it negative.
        const float life = item.startSqrMagnitude > 0.0f ? 1.0f - item.sqrDistance() / item.startSqrMagnitude : 1.0f;
        const float s = (item.scaleOverLifetime ? item.scaleOverLifetime->Evaluate(life) : 1.0f) * item.size;
        const glm::vec2 k = c - glm::vec2(s * 0.5f);
        const auto base = static_cast<uint32_t>(vh.currentVertCount());
        vh.AddVert(glm::vec3(k + glm::vec2(0, s), 0), color(), {0, 1});
        vh.AddVert(glm::vec3(k + glm::vec2(s, s), 0), color(), {1, 1});
        vh.AddVert(glm::vec3(k + glm::vec2(s, 0), 0), color(), {1, 0});
        vh.AddVert(glm::vec3(k, 0), color(), {0, 0});
        vh.AddTriangle(base + 0, base + 2, base + 1);
        vh.AddTriangle(base + 0, base + 3, base + 2);
    }
}

} // namespace korvan
