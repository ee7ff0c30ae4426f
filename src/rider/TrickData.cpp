/*
 * Builds a trick from its JSON asset. Only the id is required; other keys override the defaults of
 * a fresh TrickData. Plain values report a wrong type by exception and curves by return value, and
 * FromJson turns both into an empty result with a message.
 */
#include "rider/TrickData.h"

#include <exception>

namespace korvan {

namespace {

// A missing or null key leaves out as it was. A value of the wrong type throws, so calls belong
// inside the try block of FromJson.
template <class T>
void Read(const nlohmann::ordered_json& json, const char* key, T& out)
{
    auto it = json.find(key);
    if (it != json.end() && !it->is_null())
        out = it->get<T>();
}

bool ReadCurve(const nlohmann::ordered_json& json, const char* key, engine::AnimationCurve& out, std::string* error)
{
    auto it = json.find(key);
    // An absent curve counts as success and keeps the default.
    if (it == json.end() || it->is_null())
        return true;
    std::string why;
    std::optional<engine::AnimationCurve> curve = engine::AnimationCurve::FromJson(*it, &why);
    if (!curve) {
        if (error)
            *error = std::string(key) + ": " + why;
        return false;
    }
    out = std::move(*curve);
    return true;
}

} // namespace

std::optional<TrickData> TrickData::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    // The order matters: indexing a const JSON object needs the key to exist, so contains comes
    // first.
    if (!json.is_object() || !json.contains("id") || !json["id"].is_number_integer()) {
        if (error)
            *error = "a trick needs an integer \"id\"";
        return std::nullopt;
    }
    TrickData t;
    try {
        t.id = static_cast<KorvanTrick>(json["id"].get<int32_t>());
        Read(json, "duration", t.duration);
        Read(json, "speed", t.speed);
        Read(json, "isOneshot", t.isOneshot);
        Read(json, "title", t.title);
        // Enums are read as integers that start from the default. Their range is not checked, so a
        // type of 99 loads and AllowTrick later refuses it.
        int32_t type = static_cast<int32_t>(t.type);
        Read(json, "type", type);
        t.type = static_cast<KorvanTrickType>(type);
        Read(json, "trackFeet", t.trackFeet);
        int32_t priority = static_cast<int32_t>(t.priority);
        Read(json, "priority", priority);
        t.priority = static_cast<Priority>(priority);
        Read(json, "immediate", t.immediate);
        Read(json, "startCoinReward", t.startCoinReward);
        Read(json, "endCoinReward", t.endCoinReward);
        Read(json, "holdCoinsPerSec", t.holdCoinsPerSec);
        Read(json, "applyUpForce", t.applyUpForce);
        Read(json, "timeSlow", t.timeSlow);
        Read(json, "useCustomSlowMo", t.useCustomSlowMo);
        Read(json, "customSlowMoScale", t.customSlowMoScale);
        Read(json, "customSlowMoChangeDuration", t.customSlowMoChangeDuration);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
    if (!ReadCurve(json, "customSlowMoEnter", t.customSlowMoEnter, error)
        || !ReadCurve(json, "customSlowMoExit", t.customSlowMoExit, error))
        return std::nullopt;
    return t;
}

} // namespace korvan
