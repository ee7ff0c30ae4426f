/*
 * Holds a list of keys sorted by time, no two at the same time, and turns it into a value for a
 * given time. Constructors and SetKeys pass through AddKey, which keeps that order; Evaluate
 * relies on it, first bringing a time outside the keys into their range by the wrap modes, then
 * handing it to EvaluateInside for the cubic blend. FromJson and ToJson convert to and from JSON,
 * and the field codec and Load both end in FromJson. Parsing reports failure through an empty
 * optional and an optional error text; the codec turns that into a FieldError.
 */
#include "engine/animation/AnimationCurve.h"

#include "engine/io/Resources.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
bool Fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Accepts the enum's integer values 0 to 2 or a name. Several names fold into Clamp, so "Once"
// read here is written back by WrapName as "Clamp". An unknown name, another number or another
// JSON type gives nullopt, which FromJson reports as a bad field.
std::optional<AnimationCurve::WrapMode> ParseWrap(const nlohmann::ordered_json& j)
{
    if (j.is_number_integer()) {
        int v = j.get<int>();
        if (v >= 0 && v <= 2)
            return static_cast<AnimationCurve::WrapMode>(v);
        return std::nullopt;
    }
    if (!j.is_string())
        return std::nullopt;
    const auto s = j.get<std::string>();
    if (s == "Clamp" || s == "Once" || s == "ClampForever" || s == "Default")
        return AnimationCurve::WrapMode::Clamp;
    if (s == "Loop")
        return AnimationCurve::WrapMode::Loop;
    if (s == "PingPong")
        return AnimationCurve::WrapMode::PingPong;
    return std::nullopt;
}

const char* WrapName(AnimationCurve::WrapMode m)
{
    switch (m) {
    case AnimationCurve::WrapMode::Loop:
        return "Loop";
    case AnimationCurve::WrapMode::PingPong:
        return "PingPong";
    default:
        return "Clamp";
    }
}

// Reads a number, allowing the strings "Infinity"/"-Infinity" for step tangents.
bool ReadNumber(const nlohmann::ordered_json& j, float& out)
{
    if (j.is_number()) {
        out = j.get<float>();
        // NaN is refused but infinity passes, because tangents may be infinite. FromJson therefore
        // checks time and value for finiteness itself.
        return std::isfinite(out) || std::isinf(out);
    }
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        if (s == "Infinity" || s == "inf") {
            out = INFINITY;
            return true;
        }
        if (s == "-Infinity" || s == "-inf") {
            out = -INFINITY;
            return true;
        }
    }
    return false;
}
} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

// Gives both facing tangents the slope of the line, which makes the cubic collapse to a straight
// line. From (0, 0) to (2, 10) the slope is 5, and at time 1 the two tangent terms, +1.25 and
// -1.25, cancel to leave 5.
AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times would divide by zero in the slope, so the result is a single key with the start
    // value.
    if (timeStart == timeEnd)
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    if (timeStart == timeEnd)
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value)
{
    return Linear(timeStart, value, timeEnd, value);
}

// Keys may come in any order, since each is inserted by AddKey; of two with the same time the
// later one in the list wins. Keys with a non-finite time or value are dropped silently.
void AnimationCurve::SetKeys(std::vector<Keyframe> keys)
{
    keys_.clear();
    for (const auto& k : keys)
        if (std::isfinite(k.time) && std::isfinite(k.value))
            AddKey(k);
}

size_t AnimationCurve::AddKey(const Keyframe& key)
{
    // Finds the first key not earlier than the new one. Replacing on an equal time instead of
    // inserting keeps the times strictly increasing, which gives every segment a length above
    // zero.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) {
        *it = key;
        return static_cast<size_t>(it - keys_.begin());
    }
    it = keys_.insert(it, key);
    return static_cast<size_t>(it - keys_.begin());
}

void AnimationCurve::RemoveKey(size_t index)
{
    if (index < keys_.size())
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

float AnimationCurve::Evaluate(float time) const
{
    if (keys_.empty())
        return 0.0f;
    // A NaN or infinite time cannot be wrapped, so it yields the first key's value, even for
    // positive infinity.
    if (keys_.size() == 1 || !std::isfinite(time))
        return keys_.front().value;
    const float start = keys_.front().time;
    const float end = keys_.back().time;
    const float span = end - start;
    // From here there are at least two keys at different times, so span is above zero and the
    // divisions hold. With keys from 0 to 2, Loop takes 5 to 5 - floor(2.5) * 2 = 1, and floor
    // takes -0.5 up to 1.5. PingPong has a period of 4 there: 5 becomes 1, while 3 lies on the way
    // back and becomes 4 - 3 = 1.
    auto wrap = [&](WrapMode mode, float t) {
        switch (mode) {
        case WrapMode::Loop:
            return start + (t - start - std::floor((t - start) / span) * span);
        case WrapMode::PingPong: {
            const float u = t - start;
            const float period = 2.0f * span;
            float m = u - std::floor(u / period) * period;
            return start + (m <= span ? m : period - m);
        }
        default:
            return std::clamp(t, start, end);
        }
    };
    // A time exactly on the last key is not wrapped, so even a looping curve gives the last key's
    // value there, not the first's.
    if (time < start)
        time = wrap(preWrapMode, time);
    else if (time > end)
        time = wrap(postWrapMode, time);
    return EvaluateInside(time);
}

float AnimationCurve::EvaluateInside(float time) const
{
    // The segment [k0, k1] holding time.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    // The search finds the first key strictly later than time, so a time on a key belongs to the
    // segment starting there. The last key's own time has no later key and returns its value
    // below.
    if (it == keys_.begin())
        return keys_.front().value;
    if (it == keys_.end())
        return keys_.back().value;
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f)
        return k1.value;
    // An infinite tangent on either side of the segment makes a step. Leaving before the blend
    // also avoids infinity times zero, which would give NaN at the start of the segment.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent))
        return k0.value;
    // s runs from 0 to 1 across the segment. Tangents are slopes per unit of time, so they are
    // multiplied by dt to match it. Between flat keys (0, 0) and (1, 1), time 0.25 gives h01 =
    // 0.15625, the start of a smooth S.
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

std::optional<AnimationCurve> AnimationCurve::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    const nlohmann::ordered_json* keys = nullptr;
    AnimationCurve curve;
    if (json.is_array()) {
        keys = &json;
    } else if (json.is_object()) {
        // An object without "keys" is valid and gives an empty curve that still carries its wrap
        // modes.
        if (auto it = json.find("keys"); it != json.end())
            keys = &*it;
        // The second letter, 'r' or 'o', tells the two field names apart when the mode is stored
        // below. An absent field keeps the default, Clamp.
        for (const char* field : {"preWrapMode", "postWrapMode"}) {
            auto it = json.find(field);
            if (it == json.end())
                continue;
            auto mode = ParseWrap(*it);
            if (!mode) {
                Fail(error, std::string("curve: bad ") + field);
                return std::nullopt;
            }
            (field[1] == 'r' ? curve.preWrapMode : curve.postWrapMode) = *mode;
        }
    } else {
        Fail(error, "curve: expected an object or an array of keys");
        return std::nullopt;
    }
    if (!keys)
        return curve;
    if (!keys->is_array()) {
        Fail(error, "curve: \"keys\" is not an array");
        return std::nullopt;
    }
    std::vector<Keyframe> list;
    for (const auto& k : *keys) {
        Keyframe key;
        bool ok = true;
        if (k.is_array()) {
            // Two to four numbers in the order time, value, in tangent, out tangent; tangents left
            // out stay 0.
            ok = k.size() >= 2 && k.size() <= 4 && ReadNumber(k[0], key.time) && ReadNumber(k[1], key.value) &&
                 (k.size() < 3 || ReadNumber(k[2], key.inTangent)) && (k.size() < 4 || ReadNumber(k[3], key.outTangent));
        } else if (k.is_object()) {
            // A missing optional field counts as success and leaves the default, but one that is
            // present and unreadable fails the key.
            auto num = [&](const char* name, float& out, bool required) {
                auto it = k.find(name);
                if (it == k.end())
                    return !required;
                return ReadNumber(*it, out);
            };
            ok = num("time", key.time, true) && num("value", key.value, true) && num("inTangent", key.inTangent, false) &&
                 num("outTangent", key.outTangent, false);
        } else {
            ok = false;
        }
        // ReadNumber lets infinity through, so it is refused here for time and value. One bad key
        // rejects the whole curve; the number reported is its zero-based place, as all earlier
        // keys are already in the list.
        if (!ok || !std::isfinite(key.time) || !std::isfinite(key.value)) {
            Fail(error, "curve: bad key " + std::to_string(list.size()));
            return std::nullopt;
        }
        list.push_back(key);
    }
    curve.SetKeys(std::move(list));
    return curve;
}

nlohmann::ordered_json AnimationCurve::ToJson() const
{
    // JSON has no number for infinity, so step tangents are written as the strings ReadNumber
    // understands.
    auto tangent = [](float v) -> nlohmann::ordered_json {
        if (std::isinf(v))
            return v > 0 ? "Infinity" : "-Infinity";
        return v;
    };
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (const auto& k : keys_)
        keys.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", tangent(k.inTangent)},
                        {"outTangent", tangent(k.outTangent)}});
    nlohmann::ordered_json j;
    j["keys"] = std::move(keys);
    j["preWrapMode"] = WrapName(preWrapMode);
    j["postWrapMode"] = WrapName(postWrapMode);
    return j;
}

// A string is taken as a resource path, anything else as the curve itself. On failure it throws
// before assigning, so out keeps its old value.
void FieldCodec<AnimationCurve>::Read(const nlohmann::ordered_json& v, AnimationCurve& out, FieldReadContext&)
{
    std::string error;
    auto curve = v.is_string() ? AnimationCurve::Load(v.get<std::string>(), &error) : AnimationCurve::FromJson(v, &error);
    if (!curve)
        throw FieldError(error);
    out = std::move(*curve);
}

std::optional<AnimationCurve> AnimationCurve::Load(std::string_view path, std::string* error)
{
    auto json = Resources::LoadJson(path, error);
    if (!json)
        return std::nullopt;
    // A parse failure is reported with the path in front; a loading failure passes on what
    // LoadJson reported.
    std::string reason;
    auto curve = FromJson(*json, &reason);
    if (!curve && error)
        *error = std::string(path) + ": " + reason;
    return curve;
}

} // namespace engine
