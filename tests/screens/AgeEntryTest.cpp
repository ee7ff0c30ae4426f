// The age gate's popup from its shipped layout: when it asks, the slider
// and its label, Done and the stored age, and closing without an answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/io/Prefs.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "online/AgeEntry.h"
#include "platform/RemoteConfigService.h"
#include "ui/Translation.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::AgeEntry;
using platform::RemoteConfigService;

// Remote settings, screen size and templates are static state, so each test starts from a reset
// and puts them back afterwards.
class AgeEntryPopup : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // A fixed size keeps the layout, and with it the points that Click presses, the same on
        // each run.
        engine::Screen::SetSize(1280, 720);
        RemoteConfigService::Reset();
    }
    void TearDown() override
    {
        RemoteConfigService::Reset();
        ScreensFixture::TearDown();
        engine::Screen::Reset();
        engine::Templates::Clear();
    }

    // The remote settings as published: `ask` for the age gate's key, or
    // no value at all.
    static void Publish(std::optional<bool> ask)
    {
        RemoteConfigService::Reset();
        // With true the document reads {"ask_for_age__android": true}. With no value it is {}, so
        // the key is absent, which is a different case from false.
        const std::string doc = ask ? std::string(R"({"ask_for_age__android": )") + (*ask ? "true" : "false") + "}"
                                    : std::string("{}");
        RemoteConfigService::SetAddress("local:settings");
        // The transport is kept after this function returns, so it holds its own copy of doc. It
        // answers inside the call, whatever the address, which lets ActivateFetched follow
        // FetchAsync directly.
        RemoteConfigService::SetTransport([doc](const std::string&, std::function<void(std::optional<std::string>)> done) {
            done(doc);
        });
        RemoteConfigService::FetchAsync(0.0);
        RemoteConfigService::ActivateFetched();
    }

    // Uses EXPECT because ASSERT needs a function returning void. A null popup can therefore come
    // back, and a caller that goes on to use it should check.
    AgeEntry* MakePopup()
    {
        AgeEntry* popup = AgeEntry::CreatePopup(nullptr);
        EXPECT_TRUE(popup);
        EXPECT_EQ(AgeEntry::instance, popup);
        return popup;
    }

    // The path has to exist and carry a Text, as nothing on the way is checked for null.
    std::string TextAt(AgeEntry* popup, const char* path)
    {
        return popup->transform()->Find(path)->gameObject()->GetComponent<engine::Text>()->text();
    }
    engine::GameObject* Done(AgeEntry* popup) { return popup->transform()->Find("Dialog/Options/0")->gameObject(); }
};

} // namespace

TEST_F(AgeEntryPopup, TheGateOpensOnlyWhenTheSettingAsksAndNoAgeIsStored)
{
    // No popup in the scene: never shown.
    Publish(true);
    // The setting asks, but there is no instance to open, so the call just returns false.
    EXPECT_FALSE(AgeEntry::TryToShow());
    EXPECT_FALSE(AgeEntry::CurrentlyShowing());

    // A stored age of 0 stands for no entry at all; the loop then leaves the key out.
    struct Case {
        const char* name;
        std::optional<bool> ask;
        int stored;
        bool shown;
    } cases[] = {
        {"no remote value", std::nullopt, 0, false},
        {"the setting says no", false, 0, false},
        {"asked, nothing stored", true, 0, true},
        {"asked, an age from an earlier start", true, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish(c.ask);
        // Removes what the previous round stored, so each case starts without an age.
        engine::Prefs::DeleteKey(AgeEntry::KEY);
        if (c.stored)
            engine::Prefs::SetInt(AgeEntry::KEY, c.stored);
        AgeEntry* popup = MakePopup();
        ASSERT_TRUE(popup);
        EXPECT_FALSE(popup->gameObject()->activeSelf()) << "hidden once created";
        EXPECT_FALSE(AgeEntry::CurrentlyShowing());
        EXPECT_EQ(AgeEntry::TryToShow(), c.shown);
        EXPECT_EQ(AgeEntry::CurrentlyShowing(), c.shown);
        EXPECT_EQ(AgeEntry::GetPlayerAge(), c.stored);
        // The popup was created without a parent and got one of its own. Destroying that parent
        // takes the popup along and leaves no empty object behind.
        engine::Object::Destroy(popup->transform()->parent()->gameObject());
        // The removal needs a frame to go through. Until then instance would still point at this
        // popup, and the next round expects it to be its own.
        Step();
        EXPECT_EQ(AgeEntry::instance, nullptr);
    }
}

TEST_F(AgeEntryPopup, TheSliderPicksWholeYearsAndDoneStoresThem)
{
    Publish(true);
    AgeEntry* popup = MakePopup();
    ASSERT_TRUE(AgeEntry::TryToShow());
    Step();
    // The texts come from the translation tables; the slider starts at 0
    // with Done hidden, and Done does nothing at 0.
    EXPECT_EQ(TextAt(popup, "Dialog/Header/Text"), korvan::Translation::Get("ageeantry.title"));
    EXPECT_NE(TextAt(popup, "Dialog/Header/Text"), "ageeantry.title");
    EXPECT_EQ(TextAt(popup, "Dialog/Content/Text2"), korvan::Translation::Get("ageeantry.note"));
    EXPECT_EQ(TextAt(popup, "Dialog/Options/0/Text"), korvan::Translation::Get("ageeantry.done"));
    EXPECT_EQ(TextAt(popup, "Dialog/Content/Text"), "0");
    EXPECT_FALSE(Done(popup)->activeSelf());
    // Called directly, since the hidden button can't be pressed. At age 0 it neither closes the
    // popup nor stores a key.
    popup->DonePressed();
    EXPECT_TRUE(AgeEntry::CurrentlyShowing());
    EXPECT_FALSE(engine::Prefs::HasKey(AgeEntry::KEY));

    // A press on the slider picks the age under the pointer.
    Click(popup->gameObject(), "Dialog/Content/Slider");
    const int fromPointer = popup->age;
    EXPECT_GE(fromPointer, 40);
    EXPECT_LE(fromPointer, 60) << "the middle of the slider is about half its range";
    EXPECT_EQ(TextAt(popup, "Dialog/Content/Text"), std::to_string(fromPointer));

    std::vector<int> heard;
    // Returns the age known now, 0, and keeps the callback, which hears 15 once Done has stored
    // it.
    EXPECT_EQ(AgeEntry::GetPlayerAge([&heard](int age) { heard.push_back(age); }), 0);
    // Set between two whole years: 15.7 becomes 15, not 16, for both the age and its label.
    popup->ageSlider->SetValue(15.7f);
    EXPECT_EQ(popup->age, 15) << "the fraction is dropped";
    EXPECT_EQ(TextAt(popup, "Dialog/Content/Text"), "15");
    EXPECT_TRUE(Done(popup)->activeSelf());
    Click(popup->gameObject(), "Dialog/Options/0");
    EXPECT_FALSE(AgeEntry::CurrentlyShowing());
    EXPECT_EQ(heard, std::vector<int>{15});
    // Stored on the device at once: a fresh read of the settings file has it.
    engine::Prefs::Reload();
    EXPECT_EQ(engine::Prefs::GetInt(AgeEntry::KEY), 15);
    EXPECT_FALSE(AgeEntry::TryToShow()) << "asked once per device";
    // The callback holds a reference to the local heard, so it has to go before the test returns.
    AgeEntry::onRefresh.Clear();
}

TEST_F(AgeEntryPopup, ClosingWithoutDoneStoresNothingAndAsksAgainNextTime)
{
    Publish(true);
    AgeEntry* popup = MakePopup();
    ASSERT_TRUE(AgeEntry::TryToShow());
    Step();
    int heard = 0;
    AgeEntry::GetPlayerAge([&heard](int) { ++heard; });
    // An age is picked but not confirmed; the checks after Escape show that neither the settings
    // nor the listener get it.
    popup->ageSlider->SetValue(30.0f);
    PressKey(engine::KeyCode::Escape);
    EXPECT_FALSE(AgeEntry::CurrentlyShowing());
    EXPECT_FALSE(engine::Prefs::HasKey(AgeEntry::KEY));
    EXPECT_EQ(heard, 0);
    // The next start's popup asks again, from 0.
    EXPECT_TRUE(AgeEntry::TryToShow());
    Step();
    // The same popup object is opened again, so the 30 picked before must have been reset on
    // showing.
    EXPECT_EQ(popup->age, 0);
    EXPECT_EQ(TextAt(popup, "Dialog/Content/Text"), "0");
    AgeEntry::onRefresh.Clear();
}
