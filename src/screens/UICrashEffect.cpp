/*
 * Follows the running crash effect through a static type that outlives any single widget. Awake
 * installs the hook through which effects reach Publish; Publish stores the type and wakes a
 * hidden widget, whose OnEnable picks the icon. Update then reads the shared progression each
 * frame to drain the radial and play the ending tween.
 */
#include "screens/UICrashEffect.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "ui/TweenScale.h"
#include "world/CrashEffect.h"

namespace korvan {

namespace {
const bool UICrashEffectRegistered = (engine::ComponentRegistry::Register<UICrashEffect>("UICrashEffect"), true);
}

int UICrashEffect::activeType = -1;
UICrashEffect* UICrashEffect::instance = nullptr;

void UICrashEffect::Publish(int type)
{
    // An invalid type becomes -1. The value must be stored before SetActive, because OnEnable
    // reads it and would hide the widget again.
    activeType = CrashEffect::IsValid(type) ? type : -1;
    // A widget hidden for want of an effect shows again when one starts.
    if (instance && activeType >= 0 && !instance->gameObject()->activeSelf())
        instance->gameObject()->SetActive(true);
}

void UICrashEffect::Awake()
{
    instance = this;
    CrashEffect::publishActiveType.Set([](CrashEffect::Type type) { Publish(static_cast<int>(type)); });
    if (engine::Transform* t = transform()->Find("Timer/Radial"))
        timerFill = t->gameObject()->GetComponent<engine::Image>();
    tween = gameObject()->GetComponent<TweenScale>();
}

void UICrashEffect::OnDestroy()
{
    // Only the registered widget removes the hook, so destroying an older one leaves its successor
    // connected.
    if (instance == this) {
        instance = nullptr;
        CrashEffect::publishActiveType.Set(nullptr);
    }
}

void UICrashEffect::ShowIcons()
{
    engine::Transform* icons = transform()->Find("Timer/Icons");
    if (!icons)
        return;
    for (size_t i = 0; i < icons->childCount(); ++i) {
        engine::GameObject* icon = icons->GetChild(i)->gameObject();
        // Icons are matched by object name. The test for a type of zero or more comes first and
        // keeps -1 from being used as an index.
        icon->SetActive(activeType >= 0 && icon->name() == CrashEffect::typeNames[static_cast<size_t>(activeType)]);
    }
}

void UICrashEffect::OnEnable()
{
    if (activeType < 0) {
        gameObject()->SetActive(false);
        return;
    }
    complete = false;
    ShowIcons();
}

void UICrashEffect::OnDisable()
{
    activeType = -1;
}

void UICrashEffect::Update()
{
    if (activeType < 0)
        return;
    const float progression = CrashEffect::progression;
    // The flag lets the tween play once although progression may stay at 1 for many frames;
    // OnEnable rearms it.
    if (progression >= 1.0f && !complete) {
        complete = true;
        if (tween)
            tween->Play();
    }
    if (timerFill)
        timerFill->SetFillAmount(1.0f - progression);
}

} // namespace korvan
