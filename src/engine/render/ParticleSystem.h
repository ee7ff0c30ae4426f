#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/base/Bounds.h"
#include "engine/base/Color.h"
#include "engine/base/SeededRandom.h"
#include "engine/render/FieldStruct.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// A value that is a constant or drawn uniformly between two constants.
// In templates: a number, or [min, max].
struct MinMaxValue {
    float min = 0.0f;
    float max = 0.0f;
    MinMaxValue() = default;
    MinMaxValue(float constant) : min(constant), max(constant) {}
    MinMaxValue(float lo, float hi) : min(lo), max(hi) {}
    // At t in [0, 1] between the two.
    float At(float t) const { return min + (max - min) * t; }
    bool operator==(const MinMaxValue&) const = default;
};

template <>
struct FieldCodec<MinMaxValue> {
    static std::string TypeName() { return "minmax"; }
    static void Read(const nlohmann::ordered_json& v, MinMaxValue& out, FieldReadContext& c);
    static nlohmann::ordered_json Write(const MinMaxValue& v, const FieldWriteContext& c);
    static void Copy(const MinMaxValue& from, MinMaxValue& to, const FieldCloneContext&) { to = from; }
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShapeType { Sphere = 0, Hemisphere = 1, Cone = 2, Box = 3, BoxShell = 4 };
enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

// A CPU particle emitter: particles are born from a shape (over time and in
// timed bursts), move by their start velocity, gravity and a velocity over
// their lifetime, and die when their lifetime is spent. A
// ParticleSystemRenderer on the same object draws them.
//
// Space: the shape lies at the object's position and rotation (its scale
// does not stretch the shape: set `shape.scale`). With simulation space
// Local particles move with the object (their positions are in its
// position-and-rotation frame); with World they stay where they were born.
// Positions read and written through Get/SetParticles are in that space.
//
// It advances each frame by the game time (or the real time with
// `main.useUnscaledTime`) × `main.simulationSpeed`. A stopped system still
// moves the particles it has (and those of Emit) until they die.
class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float startLifetime = 1.0f;
        float remainingLifetime = 1.0f;
        float startSize = 1.0f;
        float rotation = 0.0f; // degrees, about the view axis
        Color startColor = Color::White();
        uint32_t randomSeed = 0;
        // 0 at birth, 1 at death.
        float normalizedAge() const
        {
            return startLifetime > 0.0f ? 1.0f - remainingLifetime / startLifetime : 1.0f;
        }
    };

    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        MinMaxValue startDelay{0.0f};
        MinMaxValue startLifetime{5.0f};
        MinMaxValue startSpeed{5.0f};
        MinMaxValue startSize{1.0f};
        MinMaxValue startRotation{0.0f};
        Color startColor = Color::White();
        // When set, each particle's colour is drawn between startColor and this.
        bool randomBetweenColors = false;
        Color startColor2 = Color::White();
        // × 9.81 m/s² downwards.
        float gravityModifier = 0.0f;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        float simulationSpeed = 1.0f;
        bool useUnscaledTime = false;
        bool playOnAwake = true;
        int maxParticles = 1000;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"duration", &MainModule::duration}, std::pair{"loop", &MainModule::loop},
                                   std::pair{"startDelay", &MainModule::startDelay},
                                   std::pair{"startLifetime", &MainModule::startLifetime},
                                   std::pair{"startSpeed", &MainModule::startSpeed},
                                   std::pair{"startSize", &MainModule::startSize},
                                   std::pair{"startRotation", &MainModule::startRotation},
                                   std::pair{"startColor", &MainModule::startColor},
                                   std::pair{"randomBetweenColors", &MainModule::randomBetweenColors},
                                   std::pair{"startColor2", &MainModule::startColor2},
                                   std::pair{"gravityModifier", &MainModule::gravityModifier},
                                   std::pair{"simulationSpace", &MainModule::simulationSpace},
                                   std::pair{"simulationSpeed", &MainModule::simulationSpeed},
                                   std::pair{"useUnscaledTime", &MainModule::useUnscaledTime},
                                   std::pair{"playOnAwake", &MainModule::playOnAwake},
                                   std::pair{"maxParticles", &MainModule::maxParticles});
        }
    };

    // `cycleCount` bursts `repeatInterval` apart from `time` into each loop
    // of the duration; each emits a count drawn in [minCount, maxCount],
    // with the chance `probability`.
    struct Burst {
        float time = 0.0f;
        int minCount = 30;
        int maxCount = 30;
        int cycleCount = 1;
        float repeatInterval = 0.01f;
        float probability = 1.0f;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"time", &Burst::time}, std::pair{"minCount", &Burst::minCount},
                                   std::pair{"maxCount", &Burst::maxCount}, std::pair{"cycleCount", &Burst::cycleCount},
                                   std::pair{"repeatInterval", &Burst::repeatInterval},
                                   std::pair{"probability", &Burst::probability});
        }
    };

    struct EmissionModule {
        bool enabled = true;
        // Particles per second.
        MinMaxValue rateOverTime{10.0f};
        std::vector<Burst> bursts;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"enabled", &EmissionModule::enabled},
                                   std::pair{"rateOverTime", &EmissionModule::rateOverTime},
                                   std::pair{"bursts", &EmissionModule::bursts});
        }
    };

    // Where particles are born and which way they start. Sphere and
    // hemisphere (+z half): within `radius`, outwards (`radiusThickness` 1
    // fills the volume, 0 only the surface). Cone: from a disc of `radius`
    // along +z, spread by up to `angle` degrees. Box: inside the box of
    // `scale`, along +z. BoxShell: on the box's faces, along +z.
    // `randomDirectionAmount` blends every direction towards a random one.
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.0f;
        float radiusThickness = 1.0f;
        float angle = 25.0f;
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f}; // Euler degrees
        glm::vec3 scale{1.0f};
        float randomDirectionAmount = 0.0f;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"enabled", &ShapeModule::enabled},
                                   std::pair{"shapeType", &ShapeModule::shapeType}, std::pair{"radius", &ShapeModule::radius},
                                   std::pair{"radiusThickness", &ShapeModule::radiusThickness},
                                   std::pair{"angle", &ShapeModule::angle}, std::pair{"position", &ShapeModule::position},
                                   std::pair{"rotation", &ShapeModule::rotation}, std::pair{"scale", &ShapeModule::scale},
                                   std::pair{"randomDirectionAmount", &ShapeModule::randomDirectionAmount});
        }
    };

    // A velocity added over the whole lifetime (not accumulated), each
    // component drawn once per particle between its min and max.
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        MinMaxValue x{0.0f};
        MinMaxValue y{0.0f};
        MinMaxValue z{0.0f};
        ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"enabled", &VelocityOverLifetimeModule::enabled},
                                   std::pair{"x", &VelocityOverLifetimeModule::x}, std::pair{"y", &VelocityOverLifetimeModule::y},
                                   std::pair{"z", &VelocityOverLifetimeModule::z},
                                   std::pair{"space", &VelocityOverLifetimeModule::space});
        }
    };

    // Colour and size multiplied in over the lifetime, from start to end.
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start = Color::White();
        Color end = Color::White();
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"enabled", &ColorOverLifetimeModule::enabled},
                                   std::pair{"start", &ColorOverLifetimeModule::start},
                                   std::pair{"end", &ColorOverLifetimeModule::end});
        }
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1.0f;
        float end = 1.0f;
        static constexpr auto Fields()
        {
            return std::make_tuple(std::pair{"enabled", &SizeOverLifetimeModule::enabled},
                                   std::pair{"start", &SizeOverLifetimeModule::start},
                                   std::pair{"end", &SizeOverLifetimeModule::end});
        }
    };

    static void RegisterFields(ComponentFields<ParticleSystem>& f)
    {
        f.Field("main", &ParticleSystem::main);
        f.Field("emission", &ParticleSystem::emission);
        f.Field("shape", &ParticleSystem::shape);
        f.Field("velocityOverLifetime", &ParticleSystem::velocityOverLifetime);
        f.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
        f.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
        f.Field("randomSeed", &ParticleSystem::randomSeed);
    }

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    // 0: a new seed from the engine's random source at every Play.
    uint32_t randomSeed = 0;

    // Starts (or resumes) emitting from the beginning of the duration.
    void Play();
    // Stops emitting; with StopEmittingAndClear also removes the particles.
    void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    // Freezes everything until Play.
    void Pause();
    // Removes every particle (emission goes on when playing).
    void Clear();
    // Emits count particles at once from the shape, playing or not.
    void Emit(int count);
    // Advances by t seconds at once (in steps of at most 1/30 s, or of
    // t / 10000 for longer spans), as if that much time had passed; with
    // restart, from a fresh Play.
    void Simulate(float t, bool restart = false);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current loop of the duration.
    float time() const { return time_; }

    // Copies the live particles into out (at most its size); returns how many.
    int GetParticles(std::span<Particle> out) const;
    int GetParticles(std::vector<Particle>& out) const;
    // Replaces the particles with the first count of these (at most
    // maxParticles); a particle whose remaining lifetime is spent is dropped.
    void SetParticles(std::span<const Particle> particles);
    const std::vector<Particle>& particles() const { return particles_; }

    // The box around the live particles (their sizes included) in world
    // space; zero size at the object's position when there are none.
    Bounds bounds() const;
    // From the simulation space to the world.
    glm::mat4 simulationToWorld() const;
    // Raised by every change of the particles.
    uint64_t version() const { return version_; }

    // Colour and size of a particle now (start values × over-lifetime).
    Color CurrentColor(const Particle& p) const;
    float CurrentSize(const Particle& p) const;

    void OnEnable() override;
    void Update() override;

private:
    void Step(float dt);
    void EmitNow(int count);
    void Seed();
    float Random01();
    // A particle's own fixed draw number k in [0, 1) (from its seed).
    static float ParticleRandom(uint32_t seed, uint32_t k);
    glm::vec3 LifetimeVelocity(const Particle& p) const;

    std::vector<Particle> particles_;
    SeededRandom random_{1};
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    bool seeded_ = false;
    float delayLeft_ = 0.0f;
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;
    std::vector<int> burstsDone_;
    uint64_t version_ = 1;
};

} // namespace engine
