/*
 * Holds the choice of the current theme, applies a theme's fog and ambient light, and reads its
 * fields from JSON. The choice is made lazily: current and currentIndex go through EnsureInit,
 * which takes the preferred index or a random one once a theme set is loaded. SetTheme is the one
 * place that makes a theme current, and it keeps the pointer, the index and the chosen flag in
 * step.
 */
#include "course/ThemeInfo.h"

#include "core/ZindleString.h"
#include "course/ThemeInfoSet.h"
#include "engine/scene/FieldCodec.h"
#include "engine/io/Prefs.h"
#include "engine/base/Random.h"
#include "engine/scene/RenderSettings.h"

namespace korvan {

// Any negative value means no override.
int ThemeInfo::themeOverride = -1;
std::function<int()> ThemeInfo::GetRandomThemeRange;
std::function<int(int)> ThemeInfo::OverrideThemeIndex;
// Not owned: it points at an entry held by the theme set.
ThemeInfo* ThemeInfo::current_ = nullptr;
int ThemeInfo::currentIndex_ = 0;
bool ThemeInfo::chosen_ = false;

ThemeInfo* ThemeInfo::current()
{
    EnsureInit();
    return current_;
}

int ThemeInfo::currentIndex()
{
    // Without a loaded set this gives the stored index, which is 0 until a theme has been chosen.
    EnsureInit();
    return currentIndex_;
}

void ThemeInfo::SetTheme(int index)
{
    ThemeInfoSet* set = ThemeInfoSet::instance();
    // An index outside the set or an empty slot is ignored silently, and the current theme stays
    // as it was.
    if (!set || index < 0 || index >= set->Count() || !set->data[static_cast<size_t>(index)])
        return;
    currentIndex_ = index;
    current_ = set->data[static_cast<size_t>(index)].get();
    chosen_ = true;
}

void ThemeInfo::EnsureInit()
{
    if (current_)
        return;
    ThemeInfoSet* set = ThemeInfoSet::instance();
    // Nothing is marked as chosen here, so a later call tries again once the set has themes.
    if (!set || set->Count() == 0)
        return;
    if (chosen_) {
        // The set was loaded again: the theme chosen before stays current.
        SetTheme(currentIndex_);
    } else {
        int index = GetThemePreference();
        // With three themes, a preference of 1 selects that theme, while 3 or -1 leads to a random
        // pick.
        if (index < 0 || index >= set->Count())
            SetRandomTheme();
        else
            SetTheme(index);
    }
    // A hook that chose an index outside the set leaves the first theme.
    if (!current_)
        SetTheme(0);
}

int ThemeInfo::GetThemePreference()
{
    // The override wins over the stored preference and is not written to it.
    if (themeOverride >= 0)
        return themeOverride;
    return engine::Prefs::GetInt(THEME_INDEX_KEY, 0);
}

void ThemeInfo::SetThemePreference(int index)
{
    // Affects only the stored value; a theme that is already current stays until SetTheme or
    // ResetCurrent is called.
    engine::Prefs::SetInt(THEME_INDEX_KEY, index);
}

void ThemeInfo::SetRandomTheme()
{
    int range = GetRandomThemeRange ? GetRandomThemeRange() : 1;
    int index = engine::Random::Range(0, range);
    // The hook has the last word on the index, but SetTheme still checks its range.
    if (OverrideThemeIndex)
        index = OverrideThemeIndex(index);
    SetTheme(index);
}

void ThemeInfo::ResetCurrent()
{
    current_ = nullptr;
    currentIndex_ = 0;
    // Clearing this too makes the next lookup consult the preference again instead of restoring
    // the earlier index.
    chosen_ = false;
}

bool ThemeInfo::GetState(std::string_view stateName) const
{
    for (const auto& flag : stateFlags)
        if (ZindleString::Compare(flag, stateName))
            return true;
    return false;
}

void ThemeInfo::ApplyFogSettings() const
{
    // Writes to the shared render settings, so the values last until something else sets them.
    auto& settings = engine::RenderSettings::Current();
    settings.fogColor = fogColor;
    settings.fogStartDistance = fogStart;
    settings.fogEndDistance = fogEnd;
}

void ThemeInfo::ApplyAmbientLightSettings() const
{
    auto& settings = engine::RenderSettings::Current();
    settings.ambientSkyColor = ambientSkyColor;
    settings.ambientEquatorColor = ambientEquatorColor;
    settings.ambientGroundColor = ambientGroundColor;
}

bool ThemeInfo::LoadJson(const nlohmann::ordered_json& json, std::string* error)
{
    engine::FieldReadContext ctx(nullptr);
    try {
        if (!json.is_object())
            throw engine::FieldError("a theme must be an object, got " + engine::detail::JsonKind(json));
        // Fields are stored as they are read, so when a later one fails, those before it have
        // already changed and fields not named keep their values.
        for (const auto& [key, value] : json.items()) {
            try {
                if (key == "type")
                    continue; // chosen by the loader
                if (!ReadField(key, value, ctx))
                    throw engine::FieldError("unknown field");
            } catch (const engine::FieldError& e) {
                // Rethrown with the field's name in front, so the outer handler reports which
                // entry failed.
                throw engine::FieldError("field \"" + key + "\": " + e.what());
            }
        }
    } catch (const engine::FieldError& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

// Returns false only for an unknown key, which LoadJson turns into an error. A value that cannot
// be read is reported by a FieldError instead.
bool ThemeInfo::ReadField(const std::string& key, const nlohmann::ordered_json& value, engine::FieldReadContext& ctx)
{
    using engine::FieldCodec;
    if (key == "name")
        FieldCodec<std::string>::Read(value, name, ctx);
    else if (key == "stateFlags")
        FieldCodec<std::vector<std::string>>::Read(value, stateFlags, ctx);
    else if (key == "fogColor")
        FieldCodec<engine::Color>::Read(value, fogColor, ctx);
    else if (key == "fogStart")
        FieldCodec<float>::Read(value, fogStart, ctx);
    else if (key == "fogEnd")
        FieldCodec<float>::Read(value, fogEnd, ctx);
    else if (key == "ambientSkyColor")
        FieldCodec<engine::Color>::Read(value, ambientSkyColor, ctx);
    else if (key == "ambientEquatorColor")
        FieldCodec<engine::Color>::Read(value, ambientEquatorColor, ctx);
    else if (key == "ambientGroundColor")
        FieldCodec<engine::Color>::Read(value, ambientGroundColor, ctx);
    else if (key == "overrideLighting")
        FieldCodec<bool>::Read(value, overrideLighting, ctx);
    else if (key == "lightRotation")
        FieldCodec<glm::vec3>::Read(value, lightRotation, ctx);
    else if (key == "lightColor")
        FieldCodec<engine::Color>::Read(value, lightColor, ctx);
    else if (key == "lightIntensity")
        FieldCodec<float>::Read(value, lightIntensity, ctx);
    else
        return false;
    return true;
}

} // namespace korvan
