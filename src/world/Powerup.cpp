#include "world/Powerup.h"

#include <algorithm>
#include <cstdlib>

#include "core/GameData.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "ui/Translation.h"
#include "world/IBlinkTimer.h"
#include "world/PowerupDataSet.h"

namespace korvan {

namespace {

engine::Color ParseColour(const std::string& text)
{
    engine::Color c;
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6 && digits.size() != 8)
        throw DataSetError("powerup colour \"" + text + "\" is not #RRGGBB");
    for (char ch : digits)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            throw DataSetError("powerup colour \"" + text + "\" is not #RRGGBB");
    auto byte = [&](size_t i) { return static_cast<float>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
    c.r = byte(0);
    c.g = byte(2);
    c.b = byte(4);
    c.a = digits.size() == 8 ? byte(6) : 1.0f;
    return c;
}

} // namespace

// ---- data ----

float Powerup::Data::DurationAt(int level) const
{
    const float t = std::clamp(static_cast<float>(level - 1) / 5.0f, 0.0f, 1.0f);
    return minDuration + (maxDuration - minDuration) * t;
}

int Powerup::Data::level() const
{
    return index >= 0 ? GameData::GetPowerupLevel(index) : 1;
}

std::string Powerup::Data::labelText() const
{
    return Translation::Get("powerup." + ID);
}

std::string Powerup::Data::description() const
{
    return Translation::Get("powerup." + ID + ".desc");
}

std::string Powerup::Data::upgradeInfo() const
{
    return Translation::Get("boosts.durationmsg");
}

void Powerup::Data::Read(const nlohmann::ordered_json& entry)
{
    DataSetItem::Read(entry);
    ReadField(entry, "minDuration", minDuration);
    ReadField(entry, "maxDuration", maxDuration);
    ReadField(entry, "icon", icon);
    if (auto it = entry.find("colors"); it != entry.end()) {
        if (!it->is_array())
            throw DataSetError("powerup \"" + ID + "\": colors is not an array");
        colors.clear();
        for (const auto& c : *it) {
            if (!c.is_string())
                throw DataSetError("powerup \"" + ID + "\": a colour is not text");
            colors.push_back(ParseColour(c.get<std::string>()));
        }
    }
}

// ---- powerup ----

const Powerup::Data& Powerup::data()
{
    if (!data_) {
        const PowerupDataSet* set = PowerupDataSet::instance();
        const Data* entry = set ? set->GetData(pickupId) : nullptr;
        data_ = entry ? *entry : Data{};
    }
    return *data_;
}

bool Powerup::isActivated() const
{
    return gameObject()->activeInHierarchy();
}

void Powerup::Awake()
{
    korvanAnimation = static_cast<RiderAnimation>(std::clamp(animationValue_, 0, 4));
    if (!awoken_) {
        awoken_ = true;
        OnPowerupAwake();
    }
}

void Powerup::OnEnable()
{
    OnEnablePowerup();
}

void Powerup::OnDisable()
{
    SetRiderAnimation(false);
    OnDisablePowerup();
    if (storedActivation)
        onDemand();
}

void Powerup::SetRiderAnimation(bool on) const
{
    Korvan* korvan = Korvan::Instance;
    SkateController* movement = korvan ? korvan->movement() : nullptr;
    if (movement)
        korvan::SetRiderAnimation(movement->animator, korvanAnimation, on);
}

void Powerup::StoreActivation(float customDuration)
{
    currentDuration = customDuration > 0.0f ? customDuration : data().duration();
    storedActivation = true;
}

engine::EventToken Powerup::RegisterForDemand(std::function<void()> listener)
{
    if (!listener)
        return 0;
    engine::EventToken token = onDemand.Subscribe(listener);
    if (storedActivation)
        listener();
    return token;
}

void Powerup::Activate(bool demanded, float customDuration)
{
    if (demanded)
        storedActivation = false;
    currentDuration = customDuration > 0.0f ? customDuration : data().duration();
    if (!blink) {
        std::vector<IBlinkTimer*> found;
        for (engine::Component* c : GetComponentsInChildren<engine::Component>(true))
            if (auto* b = dynamic_cast<IBlinkTimer*>(c))
                found.push_back(b);
        blink = std::move(found);
    }
    for (IBlinkTimer* b : *blink)
        b->Play(currentDuration - currentDuration * BLINK_TIME, currentDuration * BLINK_TIME);
    if (isActivated()) {
        remaining = currentDuration;
        OnRepeatActivate();
        return;
    }
    gameObject()->SetActive(true);
    StartTask(Execute());
}

engine::Task Powerup::Execute()
{
    remaining = currentDuration;
    SetRiderAnimation(true);
    onActivate();
    co_await engine::NextFrame{}; // the begin step
    while (remaining > 0.0f) {
        remaining -= engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
    remaining = 0.0f;
    co_await engine::NextFrame{}; // the end step
    onDeactivate();
    gameObject()->SetActive(false);
}

} // namespace korvan
