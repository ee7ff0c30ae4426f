/*
 * Evaluates a colour and a separate alpha at a time in 0..1 from two key lists, and converts those
 * lists to and from JSON. Constructor, FromTo and FromJson all pass their keys through SetKeys,
 * which clamps and sorts them, and Evaluate depends on that order for its binary search. Load
 * fetches a resource and hands it to FromJson, while the field codec accepts either form and turns
 * a failure into a FieldError.
 */
#include "engine/animation/Gradient.h"

#include "engine/io/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// Value of a key list at t: T has a time and a payload read through get.
template <class Key, class Get, class Blend>
auto Sample(const std::vector<Key>& keys, float t, Gradient::Mode mode, Get get, Blend blend)
{
    // The list must not be empty. These two end checks also make the search below valid: with t
    // strictly inside the range, upper_bound can return neither the first key nor the end, so both
    // it and it - 1 are real keys.
    if (t <= keys.front().time)
        return get(keys.front());
    if (t >= keys.back().time)
        return get(keys.back());
    // Finds the first key later than t, so k0.time <= t < k1.time. With keys at 0, 0.5, 0.5 and 1,
    // t = 0.5 takes the second 0.5 key as k0 while a slightly smaller t blends towards the first
    // one, which gives a hard step.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& k1 = *it;
    const Key& k0 = *(it - 1);
    // A fixed key covers the stretch that ends at its own time. With keys at 0, 0.5 and 1, t = 0.5
    // gives the middle key and t = 0.51 already gives the last.
    if (mode == Gradient::Mode::Fixed)
        return t == k0.time ? get(k0) : get(k1);
    const float span = k1.time - k0.time;
    // For keys at 0.2 and 0.8, t = 0.5 gives 0.3 / 0.6 = 0.5, halfway between the two.
    const float f = span > 0.0f ? (t - k0.time) / span : 1.0f;
    return blend(get(k0), get(k1), f);
}

// Accepts "#RRGGBB", "#RRGGBBAA" or an array of three or four finite numbers; alpha is 1 when left
// out. out is written only on success. Array channels are not clamped to 0..1.
bool ReadColor(const nlohmann::ordered_json& j, Color& out)
{
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        const bool withAlpha = s.size() == 9;
        if (s.size() != 7 && !withAlpha)
            return false;
        // Checked before sscanf because %x would also take leading spaces or a sign, and its
        // result is not tested below.
        if (s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return false;
        std::sscanf(s.c_str() + 1, "%02x%02x%02x", &r, &g, &b);
        // Alpha digits start at index 7, after '#' and six colour digits. "#FF800080" reads as
        // 255, 128, 0, 128, so green and alpha become about 0.502.
        if (withAlpha)
            std::sscanf(s.c_str() + 7, "%02x", &a);
        out = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number())
                return false;
            c[i] = j[i].get<float>();
            // A JSON number too large for a float, such as 1e39, turns into infinity here and is
            // rejected.
            if (!std::isfinite(c[i]))
                return false;
        }
        out = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return false;
}

// Times outside 0..1 pass, since SetKeys clamps them later; only missing, non-numeric or
// non-finite ones fail.
bool ReadTime(const nlohmann::ordered_json& key, float& out)
{
    auto it = key.find("time");
    if (it == key.end() || !it->is_number())
        return false;
    out = it->get<float>();
    return std::isfinite(out);
}
} // namespace

Gradient::Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys, Mode m) : mode(m)
{
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::FromTo(const Color& from, const Color& to)
{
    return Gradient({{from, 0.0f}, {to, 1.0f}}, {{from.a, 0.0f}, {to.a, 1.0f}});
}

void Gradient::SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys)
{
    for (auto& k : colorKeys)
        k.time = std::clamp(k.time, 0.0f, 1.0f);
    for (auto& k : alphaKeys)
        k.time = std::clamp(k.time, 0.0f, 1.0f);
    // Equal times keep the order given, which decides the two sides of a hard step. Because
    // clamping comes first, keys at 2.0 and 1.5 both count as 1.0 and stay in that order.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    colorKeys_ = std::move(colorKeys);
    alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const
{
    // NaN would pass through clamp and break the key search, so any non-finite time, infinity
    // included, counts as 0.
    const float t = std::isfinite(time) ? std::clamp(time, 0.0f, 1.0f) : 0.0f;
    Color result = Color::White();
    if (!colorKeys_.empty()) {
        result = Sample(
            colorKeys_, t, mode, [](const ColorKey& k) { return k.color; },
            [](const Color& a, const Color& b, float f) { return Color::LerpUnclamped(a, b, f); });
    }
    // Drops whatever alpha the colour keys carried; only alpha keys can make the result
    // transparent.
    result.a = 1.0f;
    if (!alphaKeys_.empty()) {
        result.a = Sample(
            alphaKeys_, t, mode, [](const AlphaKey& k) { return k.alpha; },
            [](float a, float b, float f) { return a + (b - a) * f; });
    }
    return result;
}

std::optional<Gradient> Gradient::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    auto fail = [&](std::string reason) -> std::optional<Gradient> {
        if (error)
            *error = "gradient: " + std::move(reason);
        return std::nullopt;
    };
    if (!json.is_object())
        return fail("expected an object");
    Gradient g;
    if (auto it = json.find("mode"); it != json.end()) {
        if (*it == "Blend" || *it == 0)
            g.mode = Mode::Blend;
        else if (*it == "Fixed" || *it == 1)
            g.mode = Mode::Fixed;
        else
            return fail("bad mode");
    }
    std::vector<ColorKey> colors;
    std::vector<AlphaKey> alphas;
    if (auto it = json.find("colorKeys"); it != json.end()) {
        if (!it->is_array())
            return fail("\"colorKeys\" is not an array");
        for (const auto& k : *it) {
            ColorKey key;
            auto c = k.is_object() ? k.find("color") : k.end();
            // The order of these tests matters: the key must be an object before its time is
            // looked up, and c must be found before it is dereferenced. The index is the count of
            // keys already accepted, so a bad third key is reported as 2.
            if (!k.is_object() || !ReadTime(k, key.time) || c == k.end() || !ReadColor(*c, key.color))
                return fail("bad colour key " + std::to_string(colors.size()));
            colors.push_back(key);
        }
    }
    if (auto it = json.find("alphaKeys"); it != json.end()) {
        if (!it->is_array())
            return fail("\"alphaKeys\" is not an array");
        for (const auto& k : *it) {
            AlphaKey key;
            auto a = k.is_object() ? k.find("alpha") : k.end();
            if (!k.is_object() || !ReadTime(k, key.time) || a == k.end() || !a->is_number() ||
                !std::isfinite(a->get<float>()))
                return fail("bad alpha key " + std::to_string(alphas.size()));
            key.alpha = a->get<float>();
            alphas.push_back(key);
        }
    }
    // A missing or empty list stays empty, and Evaluate then uses white or full alpha for it.
    g.SetKeys(std::move(colors), std::move(alphas));
    return g;
}

nlohmann::ordered_json Gradient::ToJson() const
{
    nlohmann::ordered_json j;
    j["mode"] = mode == Mode::Fixed ? "Fixed" : "Blend";
    j["colorKeys"] = nlohmann::ordered_json::array();
    // Only red, green and blue are written, as Evaluate ignores a colour key's own alpha.
    for (const auto& k : colorKeys_)
        j["colorKeys"].push_back({{"time", k.time}, {"color", {k.color.r, k.color.g, k.color.b}}});
    j["alphaKeys"] = nlohmann::ordered_json::array();
    for (const auto& k : alphaKeys_)
        j["alphaKeys"].push_back({{"time", k.time}, {"alpha", k.alpha}});
    return j;
}

void FieldCodec<Gradient>::Read(const nlohmann::ordered_json& v, Gradient& out, FieldReadContext&)
{
    std::string error;
    auto g = v.is_string() ? Gradient::Load(v.get<std::string>(), &error) : Gradient::FromJson(v, &error);
    if (!g)
        throw FieldError(error);
    // Reached only on success, so a failed read leaves out as it was.
    out = std::move(*g);
}

std::optional<Gradient> Gradient::Load(std::string_view path, std::string* error)
{
    auto json = Resources::LoadJson(path, error);
    if (!json)
        return std::nullopt;
    // FromJson reports into a local string so that the path can be put in front, as in "path:
    // gradient: bad mode".
    std::string reason;
    auto g = FromJson(*json, &reason);
    if (!g && error)
        *error = std::string(path) + ": " + reason;
    return g;
}

} // namespace engine
