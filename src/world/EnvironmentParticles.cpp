/*
 * Turns the camera's z into a weather amount between 0 and 1 and applies it to the fog and the
 * emitter. Flippers add themselves to the one registered instance; Step sorts them when needed,
 * asks ValueAt for the amount and acts only if it differs from isActive. Setup happens lazily in
 * the first Step, which also publishes the instance, so AddFlipper has no effect before then.
 */
#include "world/EnvironmentParticles.h"

#include <algorithm>
#include <cmath>

#include "core/SessionTally.h"
#include "engine/base/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Transform.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "world/BoundedParticleSystem.h"
#include "world/EnvironmentParticlesFlipper.h"

namespace korvan {

EnvironmentParticles* EnvironmentParticles::instance_ = nullptr;

namespace {

// The tolerance grows with the operands, about 1e-6 near 1, and falls back to a few epsilons when
// both are near zero.
bool Approximately(float a, float b)
{
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8.0f * engine::Mathf::Epsilon);
}

engine::Color LerpColor(const engine::Color& a, const engine::Color& b, float t)
{
    return {engine::Mathf::Lerp(a.r, b.r, t), engine::Mathf::Lerp(a.g, b.g, t), engine::Mathf::Lerp(a.b, b.b, t), engine::Mathf::Lerp(a.a, b.a, t)};
}

} // namespace

EnvironmentParticles* EnvironmentParticles::instance() { return instance_; }

void EnvironmentParticles::AddFlipper(EnvironmentParticlesFlipper* flipper)
{
    if (!instance_ || !flipper || flipper->state == EnvironmentParticlesFlipper::FlipperState::None)
        return;
    instance_->flippers.push_back(flipper);
    instance_->needsSorting = true;
}

// Erasing keeps the remaining order, so no new sort is needed.
void EnvironmentParticles::RemoveFlipper(EnvironmentParticlesFlipper* flipper)
{
    if (instance_)
        std::erase(instance_->flippers, flipper);
}

float EnvironmentParticles::GetFlipperValue(const EnvironmentParticlesFlipper& flipper)
{
    return flipper.state == EnvironmentParticlesFlipper::FlipperState::Activate ? 1.0f : 0.0f;
}

void EnvironmentParticles::ApplyFogSettings(const engine::Color& colour, float start, float end)
{
    auto& rs = engine::RenderSettings::Current();
    rs.fogColor = colour;
    rs.fogStartDistance = start;
    rs.fogEndDistance = end;
}

// Succeeds only when the grandparent object carries a Korvan; otherwise the component disables
// itself and dead_ stops all later Steps. The scene's fog must be read here, before the first
// ApplyFogSettings overwrites it, because it is the "on" end of every blend.
bool EnvironmentParticles::Init()
{
    engine::Transform* parent = transform()->parent();
    engine::Transform* grand = parent ? parent->parent() : nullptr;
    if (!grand || !grand->gameObject()->GetComponent<Korvan>()) {
        dead_ = true;
        SetEnabled(false);
        return false;
    }
    bInited = true;
    instance_ = this;
    flippers.clear();
    bps = GetComponent<BoundedParticleSystem>();
    ps = GetComponent<engine::ParticleSystem>();
    const auto& rs = engine::RenderSettings::Current();
    fogColor_on = rs.fogColor;
    fogStart_on = rs.fogStartDistance;
    fogEnd_on = rs.fogEndDistance;
    return true;
}

// Needs the flippers in ascending z: behind ends as the last one before c, ahead as the first at
// or past it. With nothing behind, the amount is the opposite of what the flipper ahead will
// switch to.
float EnvironmentParticles::ValueAt(float c) const
{
    const EnvironmentParticlesFlipper* behind = nullptr;
    const EnvironmentParticlesFlipper* ahead = nullptr;
    for (const EnvironmentParticlesFlipper* f : flippers) {
        if (f->z < c)
            behind = f;
        else if (!ahead)
            ahead = f;
    }
    // Without flippers the current amount is returned, so Step sees no change.
    if (!behind && !ahead)
        return isActive;
    float v;
    if (behind)
        v = behind->state == EnvironmentParticlesFlipper::FlipperState::Activate ? 1.0f : 0.0f;
    else
        v = ahead->state == EnvironmentParticlesFlipper::FlipperState::Activate ? 0.0f : 1.0f;
    // Fades towards the opposite value as the flipper nears: with v = 1, a fade distance of 10 and
    // 4 left, the result is 0.4. The state ahead is not read, so the blend relies on neighbouring
    // flippers alternating. A fade distance of 0 never enters this branch, which avoids the
    // division.
    if (ahead && ahead->z - c < activationChangeFadeDistance)
        v = engine::Mathf::Lerp(1.0f - v, v, (ahead->z - c) / activationChangeFadeDistance);
    return v;
}

void EnvironmentParticles::Step(float cameraZ)
{
    if (dead_)
        return;
    if (!bInited && !Init())
        return;
    // Adding only sets a flag, so a batch of new flippers costs one sort.
    if (needsSorting) {
        std::stable_sort(flippers.begin(), flippers.end(),
                         [](const EnvironmentParticlesFlipper* a, const EnvironmentParticlesFlipper* b) { return a->z < b->z; });
        needsSorting = false;
    }
    const float v = ValueAt(cameraZ);
    if (Approximately(v, isActive))
        return;
    isActive = v;
    if (Approximately(v, 1.0f)) {
        if (bps)
            bps->SetEnabled(true);
        ApplyFogSettings(fogColor_on, fogStart_on, fogEnd_on);
        if (ps)
            ps->Play();
        SessionTally::Add("weather.on");
    } else if (Approximately(v, 0.0f)) {
        if (bps)
            bps->SetEnabled(false);
        ApplyFogSettings(fogColor_off, fogStart_off, fogEnd_off);
        if (ps)
            ps->Stop(engine::ParticleSystemStopBehavior::StopEmitting);
        SessionTally::Add("weather.off");
    } else {
        // Part way, only the fog moves; the emitter keeps its last state until the amount reaches
        // 0 or 1. At v = 0.4, fog ends of 100 (off) and 300 (on) give 180.
        ApplyFogSettings(LerpColor(fogColor_off, fogColor_on, v), engine::Mathf::Lerp(fogStart_off, fogStart_on, v),
                         engine::Mathf::Lerp(fogEnd_off, fogEnd_on, v));
    }
}

// The game camera's position is preferred, then the main camera's, and the component's own z is
// the last resort.
void EnvironmentParticles::Update()
{
    float z = transform()->position().z;
    if (GameCamera::Instance && GameCamera::Instance->gameCameraXform)
        z = GameCamera::Instance->gameCameraXform->position().z;
    else if (engine::Camera* cam = engine::Camera::main())
        z = cam->transform()->position().z;
    Step(z);
}

// The check keeps a dying duplicate from clearing the pointer to another live instance.
void EnvironmentParticles::OnDestroy()
{
    if (instance_ == this)
        instance_ = nullptr;
}

namespace {
// The comma expression makes the Register call part of an initializer, so it runs during static
// initialization.
const bool registeredByName =
    (engine::ComponentRegistry::Register<EnvironmentParticles>("EnvironmentParticles"), true);
}

} // namespace korvan
