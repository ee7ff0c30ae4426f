#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

class Rider;

// A short, timed spectacle played on the crashed rider's ragdoll. One live
// instance per kind is made from the templates under
// ResourceRoot + "/CrashEffects" when the game scene starts; the rider body
// activates its kind when it crashes. `active` and `progression` describe the
// running effect for the run's crash state and the HUD timer.
class CrashEffect : public engine::Component {
public:
    enum class Type : int32_t { None = -1, HamsterBall = 0, LowGravity = 1, RocketPack = 2, BombBoost = 3 };

    static constexpr int TYPE_COUNT = 4;
    static const std::array<const char*, TYPE_COUNT> typeNames;
    static const std::array<const char*, TYPE_COUNT> typeLabels;
    static std::array<CrashEffect*, TYPE_COUNT> crashEffectInstances;
    static float progression;
    static bool active;
    // The HUD's crash-effect timer is told the running kind.
    static engine::Hook<void(Type)> publishActiveType;

    Rider* rider = nullptr;
    bool isGhost = false;
    float duration = 5.0f;
    float duration_ = 5.0f;
    float startTime = 0.0f;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("duration", &Self::duration);
    }

    // A kind's value when it names one of the four kinds.
    static bool IsValid(int32_t type) { return type >= 0 && type < TYPE_COUNT; }
    // The kind named by an exact enumeration name ("HamsterBall", ...).
    static std::optional<Type> Parse(std::string_view name);

    static std::string Folder();
    // Creates the instance of every kind from its template; a template whose
    // name is no kind is skipped with an error.
    static void Load();
    // Forgets the table (the scene that held the instances is gone).
    static void Unload();
    // Starts a kind on the player's rider body; a kind outside the table, or
    // one without an instance, is skipped with an error.
    static bool Activate(Type effect);
    static bool Activate(Type effect, float duration);
    static void _Activate(Type effect);
    static void Cancel();
    static CrashEffect* GetEffectData(Type type);
    static float DefaultDuration(Type type);
    static std::string GetLabelFor(Type type);

    void Initialize();
    void Initialize(float duration);

    void Update() override;
    void OnDestroy() override;

    virtual void SetupEffect() = 0;
    virtual void UpdateEffect() = 0;
    virtual void End() = 0;
    virtual void CancelEffect() = 0;

protected:
    // Progress of this activation from its start time (game time).
    float ProgressNow() const;
};

} // namespace korvan
