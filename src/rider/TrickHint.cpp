/*
 * Fades a mesh in and out through its vertex alphas, following the rider's z against the pivot.
 * OnEnable takes the rider and the hint settings and starts from invisible; each Update then
 * decides isShown and moves time towards it. WriteColours sends the result through the installed
 * hook.
 */
#include "rider/TrickHint.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

const bool registeredByName = (engine::ComponentRegistry::Register<TrickHint>("TrickHint"), true);

} // namespace

engine::Hook<size_t(TrickHint&)> TrickHint::meshVertexCount;
engine::Hook<void(TrickHint&, const std::vector<engine::Color>&)> TrickHint::setMeshColours;

void TrickHint::Awake()
{
    if (!pivot)
        pivot = transform();
}

void TrickHint::OnEnable()
{
    Korvan* korvan = Korvan::Instance;
    if (!korvan)
        return;
    target = korvan->transform();
    if (const SkateController* c = korvan->movement(); c && c->config) {
        startColor = c->config->trickHintColor;
        showRange = c->config->trickHintRange;
        fadeTime = c->config->trickHintFadeTime;
    }
    if (!filled_) {
        filled_ = true;
        vertColours.assign(meshVertexCount.InvokeOr(size_t{0}, *this), startColor);
    }
    time = 0.0f;
    WriteColours();
    isShown = false;
}

void TrickHint::OnDisable()
{
    target = nullptr;
}

void TrickHint::WriteColours()
{
    faded_.resize(vertColours.size());
    for (size_t i = 0; i < vertColours.size(); ++i) {
        engine::Color c = vertColours[i];
        // Scales a copy, so the base alpha in vertColours survives the fade.
        c.a *= time;
        faded_[i] = c;
    }
    setMeshColours.Invoke(*this, faded_);
}

void TrickHint::Step(float d)
{
    if (target && pivot) {
        const float z = target->position().z;
        const float pz = pivot->position().z;
        // With the pivot at z 50 and showRange 20, the hint shows from 30 to 50, both included.
        isShown = z >= pz - showRange && z <= pz;
    }
    const float goal = isShown ? 1.0f : 0.0f;
    if (time == goal)
        return;
    // time is an opacity from 0 to 1, not seconds: fadeTime 0.5 and d 0.1 give a step of 0.2,
    // about five frames for a full fade. A zero fadeTime jumps at once.
    const float step = fadeTime > 0.0f ? d / fadeTime : 1.0f;
    time = std::clamp(isShown ? time + step : time - step, 0.0f, 1.0f);
    WriteColours();
}

void TrickHint::Update()
{
    Step(engine::Time::UnscaledDeltaTime());
}

} // namespace korvan
