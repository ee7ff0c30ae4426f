/*
 * Simulates particles on the CPU: emits them from a shape, ages and moves them, and reports their
 * current colour, size and bounds. Play seeds the random numbers and resets the clock; then
 * Update, or Simulate for a given span, drives Step, which moves the living particles first and
 * emits by rate and bursts through EmitNow afterwards. Step ages particles even when nothing is
 * playing, so those from a lone Emit live out their time; pausing stops Update only. Positions and
 * velocities are kept in simulation space, so readers need simulationToWorld. The version rises
 * whenever the particle list changes.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kMaxStep = 1.0f / 30.0f;

glm::quat ShapeRotation(const glm::vec3& euler)
{
    return glm::quat(glm::radians(euler));
}
} // namespace

// --- MinMaxValue in templates ----------------------------------------------

void FieldCodec<MinMaxValue>::Read(const nlohmann::ordered_json& v, MinMaxValue& out, FieldReadContext&)
{
    if (v.is_number()) {
        out = MinMaxValue(static_cast<float>(detail::ReadNumber(v)));
        return;
    }
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        out = MinMaxValue(static_cast<float>(detail::ReadNumber(v[0])), static_cast<float>(detail::ReadNumber(v[1])));
        return;
    }
    throw FieldError("expected a number or [min, max], got " + detail::JsonKind(v));
}

nlohmann::ordered_json FieldCodec<MinMaxValue>::Write(const MinMaxValue& v, const FieldWriteContext&)
{
    if (v.min == v.max)
        return v.min;
    return nlohmann::ordered_json::array({v.min, v.max});
}

// --- randomness ----------------------------------------------------------------

void ParticleSystem::Seed()
{
    // A fixed randomSeed gives the same random sequence after each Play; 0 asks for a fresh one
    // from the global generator. The mask keeps the value non-negative as an int32_t.
    const uint32_t seed = randomSeed != 0 ? randomSeed : static_cast<uint32_t>(Random::Range(1, 0x7fffffff));
    random_ = SeededRandom(static_cast<int32_t>(seed & 0x7fffffffu));
    seeded_ = true;
}

float ParticleSystem::Random01() { return static_cast<float>(random_.NextDouble()); }

// The same seed and k give the same value, so a particle's random choices need not be stored.
float ParticleSystem::ParticleRandom(uint32_t seed, uint32_t k)
{
    // A small integer hash (the particle's seed and the draw number).
    uint32_t h = seed * 0x9E3779B1u + k * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1): the
    // largest is 16777215 / 16777216.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// --- control -------------------------------------------------------------------

void ParticleSystem::OnEnable()
{
    if (main.playOnAwake && !playing_)
        Play();
}

void ParticleSystem::Play()
{
    // Resuming keeps the clock, the carry and the emitting state, so a system paused while dying
    // out does not begin to emit again.
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    // After Stop, while old particles are still alive, this does not return: emission restarts and
    // the old particles stay.
    if (playing_ && emitting_)
        return;
    Seed();
    // Room for the most particles once, so emitting does not allocate.
    particles_.reserve(static_cast<size_t>(std::clamp(main.maxParticles, 0, 100000)));
    playing_ = true;
    emitting_ = true;
    time_ = 0.0f;
    emitCarry_ = 0.0f;
    delayLeft_ = std::max(0.0f, main.startDelay.At(Random01()));
    burstsDone_.assign(emission.bursts.size(), 0);
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior)
{
    emitting_ = false;
    paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear)
        Clear();
    // Playing until the last particle dies.
    playing_ = !particles_.empty();
}

void ParticleSystem::Pause()
{
    if (playing_) {
        paused_ = true;
        playing_ = false;
    }
}

void ParticleSystem::Clear()
{
    if (particles_.empty())
        return;
    particles_.clear();
    ++version_;
}

void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    if (!seeded_)
        Seed();
    EmitNow(count);
}

void ParticleSystem::Simulate(float t, bool restart)
{
    if (restart) {
        Clear();
        // Play would only resume or return early with these flags set.
        playing_ = false;
        emitting_ = false;
        paused_ = false;
        Play();
    }
    // Long spans take longer steps: at most 10000 of them.
    const float step = std::max(kMaxStep, t / 10000.0f);
    // One second runs in steps of 1/30 s; 1000 seconds take steps of 0.1 s.
    while (t > 0.0f) {
        const float dt = std::min(t, step);
        Step(dt);
        t -= dt;
    }
}

void ParticleSystem::Update()
{
    if (paused_)
        return;
    const float dt = (main.useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()) * main.simulationSpeed;
    if (dt > 0.0f)
        Step(dt);
}

// --- simulation ----------------------------------------------------------------

glm::mat4 ParticleSystem::simulationToWorld() const
{
    if (main.simulationSpace == ParticleSystemSimulationSpace::World)
        return glm::mat4(1.0f);
    const Transform* t = transform();
    // Scale is left out, so a scaled object does not stretch its particles' paths.
    return glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
}

glm::vec3 ParticleSystem::LifetimeVelocity(const Particle& p) const
{
    if (!velocityOverLifetime.enabled)
        return glm::vec3(0.0f);
    // Numbers 11 to 13 pick a separate draw per axis, and hashing gives a particle the same draws
    // at every step.
    glm::vec3 v(velocityOverLifetime.x.At(ParticleRandom(p.randomSeed, 11)),
                velocityOverLifetime.y.At(ParticleRandom(p.randomSeed, 12)),
                velocityOverLifetime.z.At(ParticleRandom(p.randomSeed, 13)));
    if (velocityOverLifetime.space == main.simulationSpace)
        return v;
    const glm::quat r = transform()->rotation();
    // Local values into a world simulation, or world values into a local one.
    return velocityOverLifetime.space == ParticleSystemSimulationSpace::Local ? r * v : glm::inverse(r) * v;
}

void ParticleSystem::EmitNow(int count)
{
    // What does not fit under maxParticles is dropped, not emitted later.
    const int room = std::max(0, main.maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0)
        return;
    const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    const Transform* t = transform();
    // In world space the object's place is baked into each new particle, so moving the object
    // later leaves it behind; in local space these are identity.
    const glm::quat nodeRotation = world ? t->rotation() : glm::quat(1, 0, 0, 0);
    const glm::vec3 nodePosition = world ? t->position() : glm::vec3(0.0f);
    const glm::quat shapeRotation = ShapeRotation(shape.rotation);
    for (int i = 0; i < count; ++i) {
        glm::vec3 point(0.0f);
        glm::vec3 direction(0.0f, 0.0f, 1.0f);
        if (shape.enabled) {
            const float thickness = std::clamp(shape.radiusThickness, 0.0f, 1.0f);
            switch (shape.shapeType) {
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                // A uniform direction, then a radius uniform in the shell's volume.
                const float z = Random01() * 2.0f - 1.0f;
                const float a = Random01() * 6.2831853f;
                // Taking z evenly in [-1, 1] with an even angle spreads directions evenly over the
                // sphere; max guards the root against rounding below 0.
                const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
                direction = {s * std::cos(a), s * std::sin(a), z};
                if (shape.shapeType == ParticleSystemShapeType::Hemisphere)
                    direction.z = std::abs(direction.z);
                // Thickness 0 puts the points on the surface, 1 fills the ball. The cube root
                // undoes the growth of volume with radius: for radius 2, thickness 0.5 and u =
                // 0.5, the value under the root is 0.125 + 0.875 * 0.5 = 0.5625, so r is about
                // 1.65.
                const float inner = 1.0f - thickness;
                const float u = Random01();
                const float r = shape.radius * std::cbrt(inner * inner * inner + (1.0f - inner * inner * inner) * u);
                point = direction * r;
                break;
            }
            case ParticleSystemShapeType::Cone: {
                const float a = Random01() * 6.2831853f;
                const float inner = 1.0f - thickness;
                // The square root spreads points evenly over the disc's area. With thickness 1 and
                // a draw of 0.25, r is 0.5; an angle of 30 degrees then leans the direction by 15.
                const float r = std::sqrt(inner * inner + (1.0f - inner * inner) * Random01());
                const glm::vec2 disc(std::cos(a) * r, std::sin(a) * r);
                point = glm::vec3(disc * shape.radius, 0.0f);
                // Spread by the angle in proportion to the distance from the axis.
                const float spread = glm::radians(std::clamp(shape.angle, 0.0f, 89.9f)) * r;
                direction = glm::vec3(std::cos(a) * std::sin(spread), std::sin(a) * std::sin(spread), std::cos(spread));
                break;
            }
            case ParticleSystemShapeType::Box:
                point = (glm::vec3(Random01(), Random01(), Random01()) - 0.5f) * shape.scale;
                break;
            case ParticleSystemShapeType::BoxShell: {
                // A face chosen by its area, then a point on it.
                const glm::vec3 s = glm::abs(shape.scale);
                const float areas[3] = {s.y * s.z, s.x * s.z, s.x * s.y};
                const float total = areas[0] + areas[1] + areas[2];
                float pick = Random01() * total;
                int axis = 0;
                // With scale (1,2,3) the areas are 6, 3 and 2. A pick of 7 passes the first,
                // leaves 1 and stops at axis 1. The bound on axis keeps rounding from running off
                // the array.
                while (axis < 2 && pick > areas[axis]) {
                    pick -= areas[axis];
                    ++axis;
                }
                point = glm::vec3(Random01(), Random01(), Random01()) - 0.5f;
                point[axis] = Random01() < 0.5f ? -0.5f : 0.5f;
                point *= shape.scale;
                break;
            }
            }
            if (shape.randomDirectionAmount > 0.0f) {
                const float z = Random01() * 2.0f - 1.0f;
                const float a = Random01() * 6.2831853f;
                const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
                const glm::vec3 randomDir(s * std::cos(a), s * std::sin(a), z);
                const glm::vec3 blended = glm::mix(direction, randomDir, std::clamp(shape.randomDirectionAmount, 0.0f, 1.0f));
                // Opposite directions mixed by half cancel to nearly zero, which cannot be
                // normalised.
                direction = glm::length(blended) > 1e-6f ? glm::normalize(blended) : randomDir;
            }
            point = shapeRotation * point + shape.position;
            direction = shapeRotation * direction;
        }
        Particle p;
        p.position = nodePosition + nodeRotation * point;
        // Keeps the lifetime above zero even when the range gives 0 or less.
        p.startLifetime = std::max(1e-4f, main.startLifetime.At(Random01()));
        p.remainingLifetime = p.startLifetime;
        p.velocity = nodeRotation * direction * main.startSpeed.At(Random01());
        p.startSize = main.startSize.At(Random01());
        p.rotation = main.startRotation.At(Random01());
        p.startColor = main.randomBetweenColors ? Color::LerpUnclamped(main.startColor, main.startColor2, Random01())
                                                : main.startColor;
        p.randomSeed = static_cast<uint32_t>(random_.Next());
        particles_.push_back(p);
    }
    ++version_;
}

void ParticleSystem::Step(float dt)
{
    bool changed = false;
    // Age, move and drop.
    if (!particles_.empty()) {
        const glm::vec3 gravityWorld(0.0f, -kGravity * main.gravityModifier, 0.0f);
        // Gravity pulls down in the world, so a local simulation turns it into the object's frame.
        const glm::vec3 gravity = main.simulationSpace == ParticleSystemSimulationSpace::World
                                      ? gravityWorld
                                      : glm::inverse(transform()->rotation()) * gravityWorld;
        size_t kept = 0;
        for (size_t i = 0; i < particles_.size(); ++i) {
            Particle p = particles_[i];
            p.remainingLifetime -= dt;
            if (p.remainingLifetime <= 0.0f)
                continue;
            p.velocity += gravity * dt;
            // The lifetime velocity moves the particle but is not added to p.velocity, or it would
            // pile up step by step.
            p.position += (p.velocity + LifetimeVelocity(p)) * dt;
            // kept never passes i, so survivors move down in order without overwriting any not yet
            // read.
            particles_[kept++] = p;
        }
        particles_.resize(kept);
        changed = true;
    }

    if (playing_ && emitting_) {
        float left = dt;
        if (delayLeft_ > 0.0f) {
            const float wait = std::min(delayLeft_, left);
            delayLeft_ -= wait;
            left -= wait;
        }
        const float duration = std::max(main.duration, 1e-3f);
        // Each pass ends at the step's end or the loop's end. With duration 0.04 and 0.1 s left, a
        // looping system starting at 0 takes passes of 0.04, 0.04 and 0.02.
        while (left > 0.0f && emitting_) {
            const float from = time_;
            const float to = std::min(duration, from + left);
            // Without this the clock would stand still and the loop would never end.
            if (to <= from && to < duration)
                break; // what is left is below the clock's resolution
            left -= to - from;
            if (emission.enabled) {
                // The fraction carries over. At 50 a second and 1/30 s steps, the first gives
                // 1.67: one particle, 0.67 kept; the next gives 2.33: two particles.
                emitCarry_ += emission.rateOverTime.At(Random01()) * (to - from);
                const int n = static_cast<int>(emitCarry_);
                emitCarry_ -= static_cast<float>(n);
                EmitNow(n);
                if (burstsDone_.size() != emission.bursts.size())
                    burstsDone_.resize(emission.bursts.size(), 0);
                for (size_t b = 0; b < emission.bursts.size(); ++b) {
                    const Burst& burst = emission.bursts[b];
                    const int cycles = std::max(1, burst.cycleCount);
                    // Each cycle fires once its time lies in [from, to) of this loop.
                    while (burstsDone_[b] < cycles) {
                        const float at = std::max(0.0f, burst.time) +
                                         static_cast<float>(burstsDone_[b]) * std::max(burst.repeatInterval, 1e-4f);
                        if (at >= duration || at >= to)
                            break;
                        // Counted before the probability is drawn, so a burst that fails is not
                        // tried again in this loop.
                        ++burstsDone_[b];
                        if (burst.probability >= 1.0f || Random01() < burst.probability) {
                            const int lo = std::min(burst.minCount, burst.maxCount);
                            const int hi = std::max(burst.minCount, burst.maxCount);
                            // Picks evenly from lo to hi inclusive: for 2 to 5, a draw of 0.5
                            // gives 2 + floor(1.99998) = 3. The factor keeps a draw that rounds to
                            // 1 from giving hi + 1.
                            EmitNow(lo + static_cast<int>(std::floor(Random01() * static_cast<float>(hi - lo + 1) * 0.99999f)));
                        }
                    }
                }
            }
            time_ = to;
            if (time_ >= duration) {
                if (main.loop) {
                    time_ = 0.0f;
                    std::fill(burstsDone_.begin(), burstsDone_.end(), 0);
                } else {
                    time_ = duration;
                    emitting_ = false;
                }
            }
        }
    }
    if (playing_ && !emitting_ && particles_.empty())
        playing_ = false;
    if (changed)
        ++version_;
}

// --- reading and writing particles ------------------------------------------------

int ParticleSystem::GetParticles(std::span<Particle> out) const
{
    const size_t n = std::min(out.size(), particles_.size());
    std::copy_n(particles_.begin(), n, out.begin());
    return static_cast<int>(n);
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const
{
    out = particles_;
    return static_cast<int>(out.size());
}

void ParticleSystem::SetParticles(std::span<const Particle> particles)
{
    particles_.clear();
    const size_t limit = static_cast<size_t>(std::max(0, main.maxParticles));
    for (const Particle& p : particles) {
        if (particles_.size() >= limit)
            break;
        // Particles with no life left are skipped and do not count towards the limit.
        if (p.remainingLifetime > 0.0f)
            particles_.push_back(p);
    }
    ++version_;
}

Color ParticleSystem::CurrentColor(const Particle& p) const
{
    if (!colorOverLifetime.enabled)
        return p.startColor;
    return p.startColor * Color::LerpUnclamped(colorOverLifetime.start, colorOverLifetime.end, p.normalizedAge());
}

float ParticleSystem::CurrentSize(const Particle& p) const
{
    if (!sizeOverLifetime.enabled)
        return p.startSize;
    // For startSize 2, start 1 and end 0, an age of 0.25 gives 2 * 0.75 = 1.5.
    return p.startSize * (sizeOverLifetime.start + (sizeOverLifetime.end - sizeOverLifetime.start) * p.normalizedAge());
}

Bounds ParticleSystem::bounds() const
{
    const glm::mat4 toWorld = simulationToWorld();
    // Without this the untouched limits would make an inside-out box.
    if (particles_.empty())
        return Bounds(transform()->position(), glm::vec3(0.0f));
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(-std::numeric_limits<float>::max());
    for (const Particle& p : particles_) {
        const glm::vec3 w = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        const float half = std::abs(CurrentSize(p)) * 0.5f;
        lo = glm::min(lo, w - half);
        hi = glm::max(hi, w + half);
    }
    return Bounds::FromMinMax(lo, hi);
}

// Runs during static initialisation; the comma makes the call an initialiser for a bool. A const
// at namespace scope is local to its file, so other files can use the same name.
const bool registeredByName = (ComponentRegistry::Register<ParticleSystem>("ParticleSystem"), true);

} // namespace engine
