/*
 * Reads the city-specific part of a theme from JSON and moves its look to and from the renderer.
 * ReadField offers each key to ThemeInfo first, then matches its own keys and hands the nested
 * title screen to ReadTitleScreen. Title-screen prefabs are stored as names and loaded only when
 * asked for. The world atlas goes through two static callbacks, and both must be installed before
 * ApplyWorldAtlas has any effect.
 */
#include "course/KorvanThemeInfo.h"

#include "core/Global.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Templates.h"

namespace korvan {

std::function<std::string()> KorvanThemeInfo::getWorldMaterialTexture;
std::function<void(std::string_view)> KorvanThemeInfo::setWorldMaterialTexture;

namespace {

engine::GameObject* LoadPrefab(const std::string& name)
{
    // An unset name gives null here; without this test the path passed on would be the resource
    // root followed by a bare slash.
    if (name.empty())
        return nullptr;
    return engine::Templates::Load(Global::ResourceRoot() + "/" + name);
}

void ReadTitleScreen(const nlohmann::ordered_json& v, KorvanThemeInfo::TitleThemeInfo& out,
                     engine::FieldReadContext& ctx)
{
    using engine::FieldCodec;
    // This has to come before the loop: items() also walks an array, using its indices as keys, so
    // a list would otherwise be reported as an unknown field "0".
    if (!v.is_object())
        throw engine::FieldError("expected an object, got " + engine::detail::JsonKind(v));
    // Values are written straight into out. A key that is absent keeps its current value, and when
    // one field fails, those read before it keep what they were given.
    for (const auto& [key, value] : v.items()) {
        try {
            if (key == "skyline")
                FieldCodec<std::string>::Read(value, out.skyline, ctx);
            else if (key == "cloudEffectPrefabName")
                FieldCodec<std::string>::Read(value, out.cloudEffectPrefabName, ctx);
            else if (key == "backgroundPrefabName")
                FieldCodec<std::string>::Read(value, out.backgroundPrefabName, ctx);
            else if (key == "groundGradient")
                FieldCodec<engine::Gradient>::Read(value, out.groundGradient, ctx);
            else if (key == "groundGradientTop")
                FieldCodec<engine::Color>::Read(value, out.groundGradientTop, ctx);
            else if (key == "groundGradientBottom")
                FieldCodec<engine::Color>::Read(value, out.groundGradientBottom, ctx);
            else if (key == "logo")
                FieldCodec<std::string>::Read(value, out.logo, ctx);
            else if (key == "HomeModelsPrefabName")
                FieldCodec<std::string>::Read(value, out.HomeModelsPrefabName, ctx);
            else if (key == "Present")
                FieldCodec<std::string>::Read(value, out.Present, ctx);
            else if (key == "PresentColor")
                FieldCodec<engine::Color>::Read(value, out.PresentColor, ctx);
            else
                throw engine::FieldError("unknown field");
        } catch (const engine::FieldError& e) {
            // Adds the key to the message, so a bad colour is reported as field "PresentColor":
            // followed by the codec's reason. The unknown-field error is thrown inside the same
            // try block to get its key this way too.
            throw engine::FieldError("field \"" + key + "\": " + e.what());
        }
    }
}

} // namespace

engine::GameObject* KorvanThemeInfo::TitleThemeInfo::cloudEffectPrefab() const
{
    return LoadPrefab(cloudEffectPrefabName);
}

engine::GameObject* KorvanThemeInfo::TitleThemeInfo::backgroundPrefab() const
{
    return LoadPrefab(backgroundPrefabName);
}

void KorvanThemeInfo::SetupCallbacks()
{
    // Both hooks are static functions and depend on no theme object, so calling this again merely
    // stores the same two functions.
    GetRandomThemeRange = &KorvanThemeInfo::GetRandomRange;
    OverrideThemeIndex = &KorvanThemeInfo::OverrideIndex;
}

void KorvanThemeInfo::ApplyWorldAtlas() const
{
    if (!getWorldMaterialTexture || !setWorldMaterialTexture)
        return;
    // Reading first avoids setting a texture that is already in place. An empty worldAtlas gets no
    // special treatment: it is compared and passed on like any other path.
    if (getWorldMaterialTexture() != worldAtlas)
        setWorldMaterialTexture(worldAtlas);
}

void KorvanThemeInfo::ApplyFogSettings() const
{
    ThemeInfo::ApplyFogSettings();
}

// Overwrites the fog colour and the start and end distances in this object only; nothing is
// written to a file here.
void KorvanThemeInfo::ReadFogSettings()
{
    const auto& settings = engine::RenderSettings::Current();
    fogColor = settings.fogColor;
    fogStart = settings.fogStartDistance;
    fogEnd = settings.fogEndDistance;
}

void KorvanThemeInfo::ReadAmbientLightSettings()
{
    const auto& settings = engine::RenderSettings::Current();
    ambientSkyColor = settings.ambientSkyColor;
    ambientEquatorColor = settings.ambientEquatorColor;
    ambientGroundColor = settings.ambientGroundColor;
}

bool KorvanThemeInfo::ReadField(const std::string& key, const nlohmann::ordered_json& value,
                                engine::FieldReadContext& ctx)
{
    using engine::FieldCodec;
    // The base class goes first, so a key it accepts never reaches the chain below.
    if (ThemeInfo::ReadField(key, value, ctx))
        return true;
    if (key == "active")
        FieldCodec<bool>::Read(value, active, ctx);
    else if (key == "themeUIname")
        FieldCodec<std::string>::Read(value, themeUIname, ctx);
    else if (key == "themeIcon")
        FieldCodec<std::string>::Read(value, themeIcon, ctx);
    else if (key == "gameAudioPath")
        FieldCodec<std::string>::Read(value, gameAudioPath, ctx);
    else if (key == "titleScreen")
        ReadTitleScreen(value, titleScreen, ctx);
    else if (key == "TutorialColors")
        FieldCodec<std::vector<engine::Color>>::Read(value, TutorialColors, ctx);
    else if (key == "airTricks")
        FieldCodec<std::vector<int32_t>>::Read(value, airTricks, ctx);
    else if (key == "ambientPedestrianAudio")
        FieldCodec<std::string>::Read(value, ambientPedestrianAudio, ctx);
    else if (key == "worldAtlas")
        FieldCodec<std::string>::Read(value, worldAtlas, ctx);
    else if (key == "disableTraffic")
        FieldCodec<bool>::Read(value, disableTraffic, ctx);
    else
        return false;
    // Reached only after a branch has matched and its read returned. An unknown key gives false
    // here and is left to the caller, unlike in ReadTitleScreen, where it throws.
    return true;
}

} // namespace korvan
