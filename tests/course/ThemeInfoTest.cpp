/*
 * Tests how the current theme is chosen and what a theme hands to the renderer. An override beats
 * the stored preference; a preference outside the set leads to a random draw through two
 * replaceable hooks, and a draw that names no theme ends at the first one. The set, the current
 * theme, the hooks, the preferences and the render settings are process-wide, so the fixture
 * resets them around each test and imitates a program restart in between. The last test covers
 * loading from JSON: the defaults of an empty document and the errors for bad ones.
 */
#include "course/ThemeInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/io/Prefs.h"
#include "engine/base/Random.h"
#include "engine/scene/RenderSettings.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;
using engine::Prefs;
using engine::RenderSettings;
using korvan::KorvanThemeInfo;
using korvan::ThemeInfo;
using korvan::ThemeInfoSet;

namespace {

class ThemeInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and folder is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "korvan-theme-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        // The settings path moves into the new folder before NewProgramRun(), whose Save() would
        // otherwise write to the path set earlier.
        Prefs::SetFilePath(folder / "prefs.json");
        RenderSettings::ResetCurrent();
        NewProgramRun();
    }

    void TearDown() override
    {
        // Runs while the settings path still points into the existing folder; the path is moved
        // away before the folder is deleted.
        NewProgramRun();
        ThemeInfo::GetRandomThemeRange = nullptr;
        ThemeInfo::OverrideThemeIndex = nullptr;
        RenderSettings::ResetCurrent();
        Prefs::SetFilePath(folder / "unused.json");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // What a restart of the program leaves: the settings file, nothing in memory.
    void NewProgramRun()
    {
        // Saving comes before reloading, so a preference set only in memory reaches the file and
        // survives. The index hooks are left in place, because the tests of random choice need
        // them to last across runs.
        Prefs::Save();
        Prefs::Reload();
        ThemeInfoSet::ClearInstance();
        ThemeInfo::ResetCurrent();
        ThemeInfo::themeOverride = -1;
    }

    fs::path folder;
};

TEST_F(ThemeInfoTest, ShippedSetHoldsTheFourThemesInTheirOrder)
{
    ThemeInfoSet* set = ThemeInfoSet::instance();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Count(), KorvanThemeInfo::THEME_COUNT);
    // Needs one entry for each theme, in set order: the loop is bounded by Count(), not by the
    // length of this array.
    const char* names[] = {"SanFrancisco", "LA", "Zombies", "NewYork"};
    for (int i = 0; i < set->Count(); ++i) {
        auto* theme = dynamic_cast<KorvanThemeInfo*>(set->data[static_cast<size_t>(i)].get());
        ASSERT_NE(theme, nullptr) << i;
        EXPECT_EQ(theme->name, names[i]);
        EXPECT_TRUE(theme->active);
        EXPECT_FALSE(theme->stateFlags.empty());
        EXPECT_FALSE(theme->airTricks.empty()) << "the board cycles through at least one air trick";
        EXPECT_EQ(theme->TutorialColors.size(), 3u);
    }
    // Logic states are matched exactly, case and all.
    const ThemeInfo& zombies = *set->data[KorvanThemeInfo::Zombies];
    EXPECT_TRUE(zombies.GetState("zombies"));
    EXPECT_FALSE(zombies.GetState("Zombies"));
    EXPECT_FALSE(zombies.GetState("zombie"));
    EXPECT_FALSE(zombies.GetState(""));
}

TEST_F(ThemeInfoTest, StoredPreferenceChoosesTheThemeAcrossRestarts)
{
    // No preference stored: the first theme.
    ASSERT_NE(ThemeInfo::current(), nullptr);
    EXPECT_EQ(ThemeInfo::currentIndex(), 0);

    ThemeInfo::SetThemePreference(KorvanThemeInfo::NewYork);
    NewProgramRun();
    EXPECT_EQ(ThemeInfo::current()->name, "NewYork");
    EXPECT_EQ(ThemeInfo::currentIndex(), 3);

    // Switching the theme alone does not store it.
    ThemeInfo::SetTheme(KorvanThemeInfo::LA);
    EXPECT_EQ(ThemeInfo::current()->name, "LA");
    NewProgramRun();
    // No current() call comes first here, so currentIndex() has to resolve the stored theme by
    // itself after the reset.
    EXPECT_EQ(ThemeInfo::currentIndex(), 3);

    // The override wins over the stored preference.
    ThemeInfo::SetThemePreference(0);
    NewProgramRun();
    // Set after NewProgramRun(), which puts the override back to -1, meaning none.
    ThemeInfo::themeOverride = 2;
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 2);
    EXPECT_EQ(ThemeInfo::current()->name, "Zombies");
    EXPECT_EQ(Prefs::GetInt(ThemeInfo::THEME_INDEX_KEY), 0);
}

TEST_F(ThemeInfoTest, PreferenceOutsideTheSetFallsBackToARandomTheme)
{
    // Valid indices are 0 to 3, so 7 is stored as given but names no theme.
    ThemeInfo::SetThemePreference(7);
    // Without the game's hooks a random choice is always the first theme.
    for (int run = 0; run < 8; ++run) {
        NewProgramRun();
        EXPECT_EQ(ThemeInfo::current()->name, "SanFrancisco");
    }
    KorvanThemeInfo::SetupCallbacks();
    // A fixed seed makes the draws repeatable. With four equally likely themes, 64 draws miss a
    // given one with a chance of 0.75^64, about 1 in 100 million.
    engine::Random::InitState(1234);
    std::set<int> seen;
    for (int run = 0; run < 64; ++run) {
        NewProgramRun();
        ASSERT_NE(ThemeInfo::current(), nullptr);
        int index = ThemeInfo::currentIndex();
        EXPECT_GE(index, 0);
        EXPECT_LT(index, KorvanThemeInfo::THEME_COUNT);
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 4u) << "every theme can be drawn";
    EXPECT_EQ(Prefs::GetInt(ThemeInfo::THEME_INDEX_KEY), 7) << "the stored value stays";
}

TEST_F(ThemeInfoTest, IndexHooksAndIndicesOutsideTheSet)
{
    ThemeInfo::GetRandomThemeRange = [] { return 4; };
    // Ignores the drawn index, so SetRandomTheme() must land on 3 whatever number came up.
    ThemeInfo::OverrideThemeIndex = [](int) { return 3; };
    ThemeInfo::SetRandomTheme();
    EXPECT_EQ(ThemeInfo::currentIndex(), 3);

    // A theme index taken from a recording may name no theme: nothing changes.
    for (int bad : {-1, 4, 99}) {
        ThemeInfo::SetTheme(bad);
        EXPECT_EQ(ThemeInfo::currentIndex(), 3);
        EXPECT_EQ(ThemeInfo::current()->name, "NewYork");
    }

    // A hook that maps outside the set leaves the first theme current, never none.
    ThemeInfo::OverrideThemeIndex = [](int) { return 12; };
    // Takes two steps to reach the fallback: -3 is outside the set, so a draw follows, and the
    // hook turns that draw into 12, which is outside as well.
    ThemeInfo::SetThemePreference(-3);
    NewProgramRun();
    ASSERT_NE(ThemeInfo::current(), nullptr);
    EXPECT_EQ(ThemeInfo::currentIndex(), 0);
}

TEST_F(ThemeInfoTest, TheCurrentThemeSurvivesAReloadOfTheSet)
{
    ThemeInfo::SetTheme(KorvanThemeInfo::Zombies);
    // Drops the set but, unlike NewProgramRun(), not the choice of theme.
    ThemeInfoSet::ClearInstance();
    ASSERT_NE(ThemeInfo::current(), nullptr);
    EXPECT_EQ(ThemeInfo::current()->name, "Zombies");
}

TEST_F(ThemeInfoTest, FogAndAmbientLightReachTheRenderSettings)
{
    ThemeInfo::SetTheme(KorvanThemeInfo::Zombies);
    const ThemeInfo& theme = *ThemeInfo::current();
    // A copy, to keep the old values; after, below, is a reference and follows each later change
    // of the live settings.
    RenderSettings before = RenderSettings::Current();

    theme.ApplyFogSettings();
    const RenderSettings& after = RenderSettings::Current();
    EXPECT_EQ(after.fogColor, theme.fogColor);
    EXPECT_FLOAT_EQ(after.fogStartDistance, 40.0f);
    EXPECT_FLOAT_EQ(after.fogEndDistance, 260.0f);
    EXPECT_EQ(after.ambientSkyColor, before.ambientSkyColor) << "fog alone leaves the ambient light";

    theme.ApplyAmbientLightSettings();
    EXPECT_EQ(after.ambientSkyColor, theme.ambientSkyColor);
    EXPECT_EQ(after.ambientEquatorColor, theme.ambientEquatorColor);
    EXPECT_EQ(after.ambientGroundColor, theme.ambientGroundColor);
    EXPECT_NEAR(after.ambientSkyColor.r, 0x3A / 255.0f, 1e-6);
    EXPECT_EQ(after.fogMode, before.fogMode);
    EXPECT_EQ(after.ambientMode, before.ambientMode);

    // And back: an asset reads the renderer's values.
    KorvanThemeInfo copy;
    // Only these three values are changed. The fog end distance stays at the 260 applied above,
    // which the read must pick up in place of the 350 that an empty document gives.
    RenderSettings::Current().fogColor = {0.1f, 0.2f, 0.3f, 1.0f};
    RenderSettings::Current().fogStartDistance = 12.0f;
    RenderSettings::Current().ambientGroundColor = {0.4f, 0.5f, 0.6f, 1.0f};
    copy.ReadFogSettings();
    copy.ReadAmbientLightSettings();
    EXPECT_EQ(copy.fogColor, engine::Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(copy.fogStart, 12.0f);
    EXPECT_FLOAT_EQ(copy.fogEnd, 260.0f);
    EXPECT_EQ(copy.ambientGroundColor, engine::Color(0.4f, 0.5f, 0.6f, 1.0f));
}

TEST_F(ThemeInfoTest, AssetDefaultsAndBadDocuments)
{
    std::string error;
    auto theme = ThemeInfoSet::ThemeFromJson(nlohmann::ordered_json::object(), "inline", &error);
    ASSERT_NE(theme, nullptr) << error;
    auto* korvan = dynamic_cast<KorvanThemeInfo*>(theme.get());
    ASSERT_NE(korvan, nullptr) << "the game's theme type is the default";
    EXPECT_NEAR(korvan->fogColor.g, 111.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(korvan->fogStart, 75.0f);
    EXPECT_FLOAT_EQ(korvan->fogEnd, 350.0f);
    EXPECT_FLOAT_EQ(korvan->lightIntensity, 1.03f);
    EXPECT_FLOAT_EQ(korvan->lightRotation.y, -63.81067f);
    EXPECT_EQ(korvan->gameAudioPath, "Base/Audio/Music/Default_Level");
    EXPECT_EQ(korvan->titleScreen.HomeModelsPrefabName, "Default");
    EXPECT_FALSE(korvan->overrideLighting);

    // In these brace lists a name and value pair makes an object entry, while {"a"} makes an array
    // of one string.
    auto plain = ThemeInfoSet::ThemeFromJson({{"type", "ThemeInfo"}, {"stateFlags", {"a"}}}, "inline", &error);
    ASSERT_NE(plain, nullptr) << error;
    EXPECT_EQ(dynamic_cast<KorvanThemeInfo*>(plain.get()), nullptr);

    struct Bad {
        nlohmann::ordered_json document;
        const char* mentions;
    };
    // In order: a value of the wrong kind, a key that the plain ThemeInfo type does not accept, a
    // wrong value inside a nested object, an unknown key and an unknown type. Each message has to
    // name the culprit.
    const Bad bad[] = {
        {{{"fogStart", "far"}}, "fogStart"},
        {{{"type", "ThemeInfo"}, {"themeUIname", "x"}}, "themeUIname"},
        {{{"titleScreen", {{"logo", 3}}}}, "logo"},
        {{{"colour", 1}}, "colour"},
        {{{"type", "SkyTheme"}}, "SkyTheme"},
    };
    for (const auto& b : bad) {
        // Cleared each time, so a message left by the previous document cannot satisfy the search.
        error.clear();
        EXPECT_EQ(ThemeInfoSet::ThemeFromJson(b.document, "inline", &error), nullptr) << b.document.dump();
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
    // One theme that cannot be found fails the whole set, and the error carries its path.
    EXPECT_EQ(ThemeInfoSet::FromJson({{"data", {"Themes/Nowhere"}}}, "set", "Korvan", &error), nullptr);
    EXPECT_NE(error.find("Themes/Nowhere"), std::string::npos) << error;
}

} // namespace
