/*
 * Checks how a promotion entry for another game is accepted or refused, shown as a notification
 * and offered in a popup. The fixture resets the static state of the classes involved around each
 * test and collects every popup published through showPopup. Tests alter the JSON from Entry, pass
 * it to Set and then read the collected popups.
 */
#include "online/XPromo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "online/ZindleMessages.h"
#include "platform/OsBridge.h"

using namespace korvan;

namespace {

class XPromoTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        XPromo::ResetForTesting();
        ZindleMessages::ResetForTesting();
        platform::OsBridge::Reset();
        // The handler captures this, so TearDown must unsubscribe it before the fixture is
        // destroyed.
        token_ = ZindleMessages::showPopup.Subscribe([this](const ZindleMessages::Popup& p) { popups.push_back(p); });
    }
    void TearDown() override
    {
        ZindleMessages::showPopup.Unsubscribe(token_);
        XPromo::ResetForTesting();
        ZindleMessages::ResetForTesting();
        platform::OsBridge::Reset();
        OnlineTest::TearDown();
    }
    static nlohmann::json Entry()
    {
        // The line break is dropped from the shown name, and {0} takes the result: "Play {0} now"
        // becomes "Play OtherGame now".
        return {{"url", "https://store.example/other"}, {"game_name", "Other\nGame"}, {"analytics_tag", "other"},
                {"icon_url", "res:Common/UI/ButtonFrame"}, {"available_msg", "Play {0} now"}};
    }
    std::vector<ZindleMessages::Popup> popups;
    engine::EventToken token_ = 0;
};

TEST_F(XPromoTest, AnAvailableGameOffersItsStorePageFromItsTab)
{
    XPromo& promo = XPromo::instance();
    ASSERT_TRUE(promo.Set(Entry()));
    XPromo::SetupXPromoNotification();
    const ZindleMessages::Notification* note = ZindleMessages::GetNotification(XPromo::NOTIFICATION_ID);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "OtherGame") << "control characters are not shown";
    note->onTap();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].body, "Play OtherGame now");
    ASSERT_TRUE(popups[0].buttons);
    // The second button, index 1, opens the store page; an entry that is not yet available gets
    // one button only.
    ASSERT_EQ(popups[0].buttons->size(), 2u);
    (*popups[0].buttons)[1].action();
    // Comparing the whole file shows that exactly one address was opened.
    EXPECT_EQ(test::ReadFile(platform::OsBridge::OutboxFolder() / "opened-urls.txt"), "https://store.example/other\n");
}

TEST_F(XPromoTest, EntriesOfANewerFormOrWithoutWebAddressesAreNotUsed)
{
    XPromo& promo = XPromo::instance();
    // Each case changes one field of a fresh valid entry, so the refusal comes from that field.
    nlohmann::json newer = Entry();
    newer["version"] = 2;
    EXPECT_FALSE(promo.Set(newer));
    nlohmann::json local = Entry();
    local["url"] = "file:///etc/passwd";
    EXPECT_FALSE(promo.Set(local));
    nlohmann::json badDate = Entry();
    badDate["available_date"] = "2030/01/01";
    EXPECT_FALSE(promo.Set(badDate));
    EXPECT_FALSE(promo.loaded);
    // Before its release date the tab only informs.
    nlohmann::json later = Entry();
    later["available_date"] = "2999-01-01";
    later["body_msg"] = "Soon";
    ASSERT_TRUE(promo.Set(later));
    EXPECT_FALSE(promo.available());
    // While available() is false the popup takes its text from body_msg, not available_msg.
    promo.ShowOffer(*promo.FormattedBody());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].body, "Soon");
    EXPECT_EQ(popups[0].buttons->size(), 1u);
}

} // namespace
