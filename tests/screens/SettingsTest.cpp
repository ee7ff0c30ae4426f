/*
 * Drives the settings screen, the credits text and the maker page through the static hooks and
 * methods the game itself uses. A settings object is built while inactive, given the child nodes
 * its test needs, and then activated; the hooks are replaced by lambdas that count or record their
 * calls. Since hooks are static, they outlive a test, so the fixture empties them afterwards. The
 * quality test also goes through the stored preferences, and the credits test needs no scene at
 * all.
 */
#include <gtest/gtest.h>

#include "engine/io/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "screens/CreditsScreen.h"
#include "screens/SettingsScreen.h"
#include "screens/ZindleScreen.h"
#include "ScreenTestSupport.h"
#include "ui/Translation.h"

namespace {

using korvan::SettingsScreen;
using korvan::Translation;

class Settings : public screenstest::ScreensFixture {
protected:
    // The lambdas set by the tests capture local variables by reference. Left in place, they would
    // point at dead stack variables as soon as the test body has returned.
    void TearDown() override
    {
        SettingsScreen::restorePurchases.Set(nullptr);
        SettingsScreen::openMediationDebugger.Set(nullptr);
        SettingsScreen::activateAdsDebugger.Set(nullptr);
        korvan::ZindleScreen::openUrl.Set(nullptr);
        korvan::ZindleScreen::logClick.Set(nullptr);
        ScreensFixture::TearDown();
    }
    engine::GameObject* Node(engine::GameObject* parent, const char* name)
    {
        return engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
    }
};

TEST_F(Settings, QualityDefaultsToFourAndStoresWholeLevels)
{
    // A level left in the preferences would hide the default of 4, so the key goes before the
    // screen is activated.
    engine::Prefs::DeleteKey(SettingsScreen::QUALITY_SETTING);
    auto* go = Node(nullptr, "Settings");
    // Kept inactive until the whole tree stands, so the screen first wakes with its slider and
    // version text in place.
    go->SetActive(false);
    auto* slider = Node(Node(Node(go, "Grid"), "Graphics"), "Slider")->AddComponent<engine::Slider>();
    auto* version = MakeText("Text", Node(go->transform()->Find("Grid")->gameObject(), "Version")->transform());
    go->AddComponent<SettingsScreen>();
    go->SetActive(true);
    EXPECT_EQ(slider->value(), 4.0f);
    slider->SetValue(2.0f);
    EXPECT_EQ(engine::Prefs::GetInt(SettingsScreen::QUALITY_SETTING), 2);
    EXPECT_EQ(version->text(), Translation::Format("common.version", {SettingsScreen::appVersion}));
}

TEST_F(Settings, RestoreOnceThenCountTowardTheDebuggers)
{
    int restores = 0, ads = 0, mediation = 0;
    std::function<void(bool)> done;
    SettingsScreen::restorePurchases.Set([&](std::function<void(bool)> d) {
        ++restores;
        // Held back instead of being called here, so the test can check the note both before and
        // after the restore is reported as successful.
        done = std::move(d);
    });
    SettingsScreen::activateAdsDebugger.Set([&ads] { ++ads; });
    SettingsScreen::openMediationDebugger.Set([&mediation] { ++mediation; });
    auto* go = Node(nullptr, "Settings");
    go->SetActive(false);
    auto* restore = Node(Node(go, "Grid"), "RestorePurchases");
    restore->AddComponent<engine::Button>();
    auto* note = Node(restore, "Note");
    auto* noteText = MakeText("Text", note->transform());
    auto* settings = go->AddComponent<SettingsScreen>();
    go->SetActive(true);
    EXPECT_FALSE(note->activeSelf());

    settings->OnRestorePressed();
    ASSERT_TRUE(done);
    done(true);
    EXPECT_TRUE(note->activeSelf());
    EXPECT_EQ(noteText->text(), Translation::Get("settings.restorepurchasesnote"));
    settings->OnRestorePressed(); // 2nd
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(ads + mediation, 0);
    // Nine more presses, eleven in all. By then a debug build has opened the ads debugger once;
    // the twelfth press opens it again and the mediation debugger with it, which gives the totals
    // 2 and 1.
    for (int press = 3; press <= 11; ++press)
        settings->OnRestorePressed();
    // The gesture exists in debug builds only; a release build opens nothing.
    const int on = SettingsScreen::DEBUG_GESTURE ? 1 : 0;
    EXPECT_EQ(ads, on);
    EXPECT_EQ(mediation, 0);
    settings->OnRestorePressed(); // 12th
    EXPECT_EQ(ads, 2 * on);
    EXPECT_EQ(mediation, on);
    EXPECT_EQ(restores, 1);
}

// A heading is replaced at each place it occurs, while names and the line "Special thanks" pass
// through unchanged. The rfind with position 0 is a prefix test.
TEST(Credits, HeadingsTranslatedWhereverTheyStand)
{
    const std::string music = Translation::Get("credits.music");
    const std::string out = korvan::CreditsScreen::Localize("Music\nAnna\nMusic\nBen\nSpecial thanks");
    EXPECT_EQ(out, music + "\nAnna\n" + music + "\nBen\nSpecial thanks");
    EXPECT_EQ(korvan::CreditsScreen::Localize("Created By\nX").rfind(Translation::Get("credits.createdby"), 0), 0u);
}

TEST_F(Settings, MakerPageOpensOnlyConfiguredPages)
{
    std::vector<std::string> opened, logged;
    korvan::ZindleScreen::openUrl.Set([&opened](const std::string& u) { opened.push_back(u); });
    korvan::ZindleScreen::logClick.Set([&logged](const std::string& n) { logged.push_back(n); });
    auto* page = Node(nullptr, "Zindle")->AddComponent<korvan::ZindleScreen>();
    // An unknown code must neither open a page nor log a click.
    page->OpenGamePage("??");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(logged.empty());
    page->OpenGamePage(korvan::ZindleScreen::games.at(1).code);
    EXPECT_EQ(opened, (std::vector<std::string>{korvan::ZindleScreen::games.at(1).storeUrl}));
    EXPECT_EQ(logged, (std::vector<std::string>{korvan::ZindleScreen::games.at(1).logName}));
    page->OpenTwitter();
    EXPECT_EQ(opened.back(), korvan::ZindleScreen::twitterUrl);
}

} // namespace
