/*
 * Runs the pickup's icon cycle and makes sure that one pickup at a time holds the static active
 * pointer. OnEnable claims that pointer and settles the start value through the two hooks, Update
 * steps the index and shows the matching icon, and OnDisable gives the pointer up. Awake has to
 * find the icons first, since ShowIcon skips the slots it left null.
 */
#include "world/CrashEffectPickup.h"

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"

namespace korvan {

CrashEffectPickup* CrashEffectPickup::active = nullptr;
engine::Hook<int()> CrashEffectPickup::HandleGetCrashEffectIter;
engine::Hook<void(int)> CrashEffectPickup::AddCrashEffectIterToCurrent;

CrashEffect::Type CrashEffectPickup::activeType() const
{
    // The remainder keeps the sign of a negative index, so that case is raised to 0; the start
    // value 4 also gives 0.
    const int i = effectIndex % CrashEffect::TYPE_COUNT;
    return static_cast<CrashEffect::Type>(i < 0 ? 0 : i);
}

void CrashEffectPickup::Awake()
{
    Pickup::Awake();
    if (engine::Transform* effects = transform()->Find("Effects"))
        for (int i = 0; i < CrashEffect::TYPE_COUNT; ++i)
            if (engine::Transform* icon = effects->Find(CrashEffect::typeNames[static_cast<size_t>(i)]))
                effectObjs[static_cast<size_t>(i)] = icon->gameObject();
}

void CrashEffectPickup::OnEnable()
{
    // A second pickup switches itself off. Its OnDisable leaves the pointer alone, because the
    // pointer names the other one.
    if (active && active != this) {
        gameObject()->SetActive(false);
        return;
    }
    if (HandleGetCrashEffectIter && AddCrashEffectIterToCurrent) {
        int value = HandleGetCrashEffectIter();
        if (value >= START_VALUES) {
            // A recorded value this cycle cannot start from: clamped, never
            // used as an index.
            engine::Log::Warning("crash-effect start value " + std::to_string(value) + " out of range; clamped");
            value = START_VALUES - 1;
        } else if (value < -1) {
            engine::Log::Warning("crash-effect start value " + std::to_string(value) + " out of range; clamped");
            value = 0;
        }
        // -1 passes both range checks above and asks for a draw. Only a drawn value is reported to
        // the second hook; a supplied one is used without being reported again.
        if (value == -1) {
            value = engine::Random::Range(0, START_VALUES);
            AddCrashEffectIterToCurrent(value);
        }
        effectIndex = value;
    }
    // Makes the first Update advance at once, so the first icon shown is the one after the start
    // value: 0 and 4 both show icon 1, and 3 shows icon 0.
    switchTime = engine::Time::GameTime();
    active = this;
}

void CrashEffectPickup::OnDisable()
{
    if (active == this)
        active = nullptr;
}

void CrashEffectPickup::Update()
{
    Korvan* korvan = Korvan::Instance;
    Rider* rider = korvan ? korvan->rider() : nullptr;
    if (rider && rider->crashEffect != Rider::CRASH_EFFECT_NONE) {
        gameObject()->SetActive(false);
        return;
    }
    const float now = engine::Time::GameTime();
    if (now >= switchTime) {
        // The inner remainder brings the start value 4 into range before the step, and the outer
        // one wraps 3 back to 0.
        effectIndex = (effectIndex % CrashEffect::TYPE_COUNT + 1) % CrashEffect::TYPE_COUNT;
        ShowIcon();
        switchTime = now + effectShowDuration;
    }
}

void CrashEffectPickup::ShowIcon()
{
    for (int i = 0; i < CrashEffect::TYPE_COUNT; ++i)
        if (engine::GameObject* icon = effectObjs[static_cast<size_t>(i)])
            icon->SetActive(i == effectIndex);
}

} // namespace korvan
