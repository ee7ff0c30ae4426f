/*
 * Turns a JSON sound table into effects with their clips already loaded, and picks the clip to
 * play from an effect. LoadTable reads the resource and passes it to TableFromJson, which is all
 * or nothing: the first bad entry ends it with a reason and no table. ApplyOverrides can then
 * replace clip lists in a finished table. Each effect carries its own lastIndex, so picks from one
 * do not influence another.
 */
#include "core/SoundEffect.h"

#include "engine/base/Random.h"
#include "engine/io/Resources.h"

#include <array>
#include <cmath>
#include <utility>

namespace korvan {

namespace {
// Serves both directions, type to name and name to type. A type missing here cannot be used in a
// sound table, even by number, and the array size has to grow with each new row.
constexpr std::array<std::pair<SoundType, std::string_view>, 39> NAMES = {{
    {SoundType::None, "None"},
    {SoundType::UI_Button_Forward, "UI_Button_Forward"},
    {SoundType::UI_Button_Back, "UI_Button_Back"},
    {SoundType::UI_Error, "UI_Error"},
    {SoundType::UI_Click, "UI_Click"},
    {SoundType::UI_Select, "UI_Select"},
    {SoundType::UI_WooshIn, "UI_WooshIn"},
    {SoundType::UI_WooshOut, "UI_WooshOut"},
    {SoundType::UI_ToggleOn, "UI_ToggleOn"},
    {SoundType::UI_ToggleOff, "UI_ToggleOff"},
    {SoundType::Crash, "Crash"},
    {SoundType::PlayerScream, "PlayerScream"},
    {SoundType::PlayerHurtLight, "PlayerHurtLight"},
    {SoundType::PlayerHurtHeavy, "PlayerHurtHeavy"},
    {SoundType::SmallDustImpact, "SmallDustImpact"},
    {SoundType::CoinPickup, "CoinPickup"},
    {SoundType::DistantExplosion, "DistantExplosion"},
    {SoundType::BreakObject, "BreakObject"},
    {SoundType::ShieldPickup, "ShieldPickup"},
    {SoundType::Bounce, "Bounce"},
    {SoundType::ShortScream, "ShortScream"},
    {SoundType::GrassHit, "GrassHit"},
    {SoundType::ShieldPickupOff, "ShieldPickupOff"},
    {SoundType::TimePickupOn, "TimePickupOn"},
    {SoundType::TimePickupOff, "TimePickupOff"},
    {SoundType::WaterSplash, "WaterSplash"},
    {SoundType::PresentAwardSmall, "PresentAwardSmall"},
    {SoundType::PresentAwardMedium, "PresentAwardMedium"},
    {SoundType::CoinsSpent, "CoinsSpent"},
    {SoundType::Jump, "Jump"},
    {SoundType::HitFlesh, "HitFlesh"},
    {SoundType::HitMetal, "HitMetal"},
    {SoundType::Skid, "Skid"},
    {SoundType::TrickReward, "TrickReward"},
    {SoundType::ShrinkPickup, "ShrinkPickup"},
    {SoundType::ShrinkObject, "ShrinkObject"},
    {SoundType::CoinMagnetPickup, "CoinMagnetPickup"},
    {SoundType::RepelPickup, "RepelPickup"},
    {SoundType::CountBeep, "CountBeep"},
}};
} // namespace

// Picks a clip that differs in index from the previous pick whenever there are at least two; null
// when there are none.
engine::AudioClipRef SoundEffect::GetRandomClip()
{
    if (clips.empty())
        return nullptr;
    if (clips.size() == 1)
        return clips.front();
    const int count = static_cast<int>(clips.size());
    int r = engine::Random::Range(0, count);
    // A repeat moves on to the next clip and wraps at the end: with 3 clips and lastIndex 2, a
    // draw of 2 becomes 0. Drawing again is not needed.
    if (r == lastIndex)
        r = r + 1 < count ? r + 1 : 0;
    lastIndex = r;
    return clips[static_cast<size_t>(r)];
}

// The view points at a string literal, so it stays valid for good; a type without a row gives an
// empty view.
std::string_view SoundEffect::TypeName(SoundType type)
{
    for (const auto& [t, n] : NAMES)
        if (t == type)
            return n;
    return {};
}

// Accepts the enum's number or its exact, case-sensitive name. None parses like the others here;
// TableFromJson is what refuses it.
std::optional<SoundType> SoundEffect::ParseType(const nlohmann::ordered_json& value)
{
    // The number is looked up instead of cast, so a value with no row is refused rather than
    // becoming an unnamed SoundType.
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        for (const auto& [t, n] : NAMES)
            if (static_cast<int64_t>(t) == v)
                return t;
        return std::nullopt;
    }
    if (value.is_string()) {
        const auto s = value.get<std::string>();
        for (const auto& [t, n] : NAMES)
            if (n == s)
                return t;
    }
    return std::nullopt;
}

std::optional<std::vector<SoundEffect>> SoundEffect::TableFromJson(const nlohmann::ordered_json& json,
                                                                   std::string* error)
{
    // The only place that writes error, which may be null; a successful parse leaves the caller's
    // string untouched.
    auto fail = [&](std::string reason) -> std::optional<std::vector<SoundEffect>> {
        if (error)
            *error = "sound table: " + std::move(reason);
        return std::nullopt;
    };
    if (!json.is_array())
        return fail("expected an array of entries");
    std::vector<SoundEffect> table;
    for (const auto& e : json) {
        // Earlier entries have all been pushed by now, so the table size is this entry's
        // zero-based index.
        const std::string where = "entry " + std::to_string(table.size());
        if (!e.is_object())
            return fail(where + ": expected an object");
        SoundEffect fx;
        auto type = e.find("type");
        if (type == e.end() || !ParseType(*type) || *ParseType(*type) == SoundType::None)
            return fail(where + ": needs a known \"type\"");
        fx.type = *ParseType(*type);
        // Without a "name" the entry takes its type's name, which the messages below also quote.
        fx.name = e.value("name", std::string(TypeName(fx.type)));
        // True for a missing field, which keeps the default in fx; false only for a field that is
        // present but unusable.
        auto number = [&](const char* field, float& out) {
            auto it = e.find(field);
            if (it == e.end())
                return true;
            // Finiteness is tested after narrowing to float: 1e39 is a valid JSON number but
            // becomes infinity here, so it is refused.
            if (!it->is_number() || !std::isfinite(it->get<float>()))
                return false;
            out = it->get<float>();
            return true;
        };
        auto flag = [&](const char* field, bool& out) {
            auto it = e.find(field);
            if (it == e.end())
                return true;
            if (!it->is_boolean())
                return false;
            out = it->get<bool>();
            return true;
        };
        if (!number("volume", fx.volume) || !number("pitch", fx.pitch) || !number("minDistance", fx.minDistance) ||
            !number("maxDistance", fx.maxDistance) || !flag("timeScalePitch", fx.timeScalePitch) ||
            !flag("important", fx.important))
            return fail(where + " (" + fx.name + "): bad setting");
        // Clips are optional; an entry without them is kept, and GetRandomClip returns null for
        // it.
        if (auto clips = e.find("clips"); clips != e.end()) {
            if (!clips->is_array())
                return fail(where + " (" + fx.name + "): \"clips\" is not an array");
            for (const auto& c : *clips) {
                if (!c.is_string())
                    return fail(where + " (" + fx.name + "): a clip is a resource path");
                std::string reason;
                // Loading happens during the parse, so one clip that fails to load rejects the
                // whole table.
                auto clip = engine::AudioClip::Load(c.get<std::string>(), &reason);
                if (!clip)
                    return fail(where + " (" + fx.name + "): " + reason);
                fx.clips.push_back(std::move(clip));
            }
        }
        table.push_back(std::move(fx));
    }
    return table;
}

std::optional<std::vector<SoundEffect>> SoundEffect::LoadTable(std::string_view path, std::string* error)
{
    auto json = engine::Resources::LoadJson(path, error);
    if (!json)
        return std::nullopt;
    return TableFromJson(*json, error);
}

// Replaces the clip list, not adds to it, and only in the first entry of the type. An override
// without a matching entry does nothing, and the later of two for one type wins.
void SoundEffect::ApplyOverrides(std::vector<SoundEffect>& table, const std::vector<Override>& overrides)
{
    for (const auto& o : overrides) {
        for (auto& fx : table) {
            if (fx.type == o.type) {
                // lastIndex keeps its old value, which may lie beyond the new list. GetRandomClip
                // only compares it with the draw, so 4 with two clips simply matches nothing.
                fx.clips = o.clips;
                break;
            }
        }
    }
}

} // namespace korvan
