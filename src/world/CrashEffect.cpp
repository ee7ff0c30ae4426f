/*
 * Keeps a table with one effect instance per kind, indexed by the enum value, and starts, times
 * and cancels the effects through static calls. Load fills the table with switched-off copies of
 * the templates and has to run before Activate, which otherwise finds an empty slot and returns
 * false. Activate initializes the instance and then announces its kind through the hook; from
 * there the instance's Update drives the derived class's UpdateEffect. The active flag and the
 * progression are static, so all kinds share them.
 */
#include "world/CrashEffect.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"

namespace korvan {

// The order must match the values of Type, because Parse turns an index in this array straight
// into the enum.
const std::array<const char*, CrashEffect::TYPE_COUNT> CrashEffect::typeNames = {"HamsterBall", "LowGravity",
                                                                                  "RocketPack", "BombBoost"};
const std::array<const char*, CrashEffect::TYPE_COUNT> CrashEffect::typeLabels = {"Hamster Ball", "Low Gravity",
                                                                                   "Rocket Pack", "Bomb Boost"};
std::array<CrashEffect*, CrashEffect::TYPE_COUNT> CrashEffect::crashEffectInstances{};
float CrashEffect::progression = 0.0f;
bool CrashEffect::active = false;
engine::Hook<void(CrashEffect::Type)> CrashEffect::publishActiveType;

std::optional<CrashEffect::Type> CrashEffect::Parse(std::string_view name)
{
    for (int i = 0; i < TYPE_COUNT; ++i)
        if (name == typeNames[static_cast<size_t>(i)])
            return static_cast<Type>(i);
    return std::nullopt;
}

std::string CrashEffect::Folder()
{
    return Global::ResourceRoot() + "/CrashEffects";
}

void CrashEffect::Load()
{
    // Cleared first so that a kind whose template is not found this time reads as null instead of
    // keeping a pointer from an earlier load.
    crashEffectInstances.fill(nullptr);
    for (const auto& path : engine::Resources::ListFolder(Folder())) {
        auto located = engine::Resources::Locate(path, {".json"});
        if (!located || located->extension() != ".json")
            continue;
        engine::GameObject* tpl = engine::Templates::Load(path);
        if (!tpl)
            continue;
        // The template object's own name picks the slot, not the name of its file.
        const auto type = Parse(tpl->name());
        if (!type) {
            engine::Log::Error("crash effect template \"" + tpl->name() + "\" names no crash effect; skipped");
            continue;
        }
        engine::GameObject* copy = engine::Instantiate(tpl);
        copy->SetName(tpl->name());
        CrashEffect* effect = copy->GetComponent<CrashEffect>();
        if (!effect) {
            engine::Log::Error("crash effect template \"" + tpl->name() + "\" has no crash effect component");
            engine::Object::Destroy(copy);
            continue;
        }
        // If two templates carry the same name, the one listed later takes the slot.
        crashEffectInstances[static_cast<size_t>(*type)] = effect;
        // Stays off until Initialize switches it on; Cancel relies on this to tell a started
        // effect from an idle one.
        copy->SetActive(false);
    }
}

void CrashEffect::Unload()
{
    crashEffectInstances.fill(nullptr);
}

CrashEffect* CrashEffect::GetEffectData(Type type)
{
    // None is -1 and fails IsValid, so it yields null before the cast to size_t could turn it into
    // a huge index.
    const auto i = static_cast<int32_t>(type);
    return IsValid(i) ? crashEffectInstances[static_cast<size_t>(i)] : nullptr;
}

float CrashEffect::DefaultDuration(Type type)
{
    CrashEffect* e = GetEffectData(type);
    return e ? e->duration : 0.0f;
}

std::string CrashEffect::GetLabelFor(Type type)
{
    const auto i = static_cast<int32_t>(type);
    return IsValid(i) ? typeLabels[static_cast<size_t>(i)] : std::string();
}

bool CrashEffect::Activate(Type effect)
{
    CrashEffect* e = GetEffectData(effect);
    if (!e) {
        engine::Log::Error("crash effect " + std::to_string(static_cast<int32_t>(effect)) + " is not loaded");
        return false;
    }
    e->Initialize();
    _Activate(effect);
    return true;
}

bool CrashEffect::Activate(Type effect, float duration)
{
    CrashEffect* e = GetEffectData(effect);
    if (!e) {
        engine::Log::Error("crash effect " + std::to_string(static_cast<int32_t>(effect)) + " is not loaded");
        return false;
    }
    e->Initialize();
    // Must come after Initialize, which resets duration_ to the authored duration. SetupEffect has
    // already run by then, so it sees the authored value.
    e->duration_ = duration;
    _Activate(effect);
    return true;
}

void CrashEffect::_Activate(Type effect)
{
    // The hook runs before the flag is set, so a listener that reads active during the call still
    // sees its previous value.
    publishActiveType.Invoke(effect);
    active = true;
}

void CrashEffect::Cancel()
{
    for (CrashEffect* e : crashEffectInstances)
        if (e && e->gameObject()->activeSelf())
            e->CancelEffect();
}

// Restarts the instance from the beginning, also when it is already running. The rider, the start
// time and the duration are all set before SetupEffect, so derived classes can use them there.
void CrashEffect::Initialize()
{
    Korvan* korvan = Korvan::Instance;
    // May be null when there is no player; isGhost is then false, and derived effects have to cope
    // with a missing rider.
    rider = korvan ? korvan->rider() : nullptr;
    isGhost = rider && rider->bGhost;
    gameObject()->SetActive(true);
    startTime = engine::Time::GameTime();
    progression = 0.0f;
    // Copied afresh on each activation, so a custom duration given to an earlier one does not
    // carry over.
    duration_ = duration;
    SetupEffect();
}

void CrashEffect::Initialize(float d)
{
    Initialize();
    duration_ = d;
}

float CrashEffect::ProgressNow() const
{
    // Not clamped: 2 seconds into a 5 second effect gives 0.4, and 6 seconds gives 1.2. A duration
    // of zero or less counts as finished, which also avoids the division by zero.
    return duration_ > 0.0f ? (engine::Time::GameTime() - startTime) / duration_ : 1.0f;
}

void CrashEffect::OnDestroy()
{
    // The table never points at an instance that is gone (the scene that
    // held it was unloaded before the next Load).
    for (CrashEffect*& slot : crashEffectInstances)
        if (slot == this)
            slot = nullptr;
}

void CrashEffect::Update()
{
    UpdateEffect();
}

} // namespace korvan
