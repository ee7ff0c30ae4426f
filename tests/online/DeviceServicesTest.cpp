/*
 * Checks the country and continent lookup, the haptic feedback and the opening of social pages.
 * Each test sets static platform state, such as a locale or the focus, calls the service and reads
 * back a result, a counter or a file. There is no fixture, so each test restores what it changed.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "engine/io/AppFolders.h"
#include "online/ZindleHaptic.h"
#include "online/ZindleLocale.h"
#include "online/ZindleSocialMedia.h"
#include "platform/DeviceLocale.h"
#include "platform/Haptics.h"
#include "platform/OsBridge.h"

using namespace korvan;

TEST(ZindleLocaleTest, ContinentTable)
{
    // Pins the table's size, so adding or dropping a row has to be reflected here.
    EXPECT_EQ(ZindleLocale::country_continent().size(), 252u);
    struct Case {
        const char* country;
        const char* continent;
    };
    // Several codes name both a country and a continent: as a country "NA" lies in Africa, while
    // "AN" lies in "NA" and "AQ" in "AN". Matching is by exact case, so "de" is as unknown as
    // "ZZ", and both give "--".
    for (Case c : {Case{"NA", "AF"}, Case{"AS", "OC"}, Case{"EU", "EU"}, Case{"A1", "--"}, Case{"AP", "AS"},
                   Case{"AN", "NA"}, Case{"BR", "SA"}, Case{"AQ", "AN"}, Case{"de", "--"}, Case{"ZZ", "--"}})
        EXPECT_EQ(ZindleLocale::GetContinentCode(c.country), c.continent) << c.country;
}

TEST(ZindleLocaleTest, DeviceCountry)
{
    platform::DeviceLocale::SetLocale("de_DE.UTF-8");
    // The country is the part after the separator, without the encoding and in upper case: "pt-br"
    // below gives "BR".
    EXPECT_EQ(ZindleLocale::GetCountryCode(), "DE");
    EXPECT_EQ(ZindleLocale::GetContinentCode(""), "EU");
    EXPECT_EQ(platform::DeviceLocale::LanguageCode(), "de");
    platform::DeviceLocale::SetLocale("pt-br");
    EXPECT_EQ(ZindleLocale::GetCountryCode(), "BR");
    platform::DeviceLocale::SetLocale("C");
    // The locale "C" names no country, so the continent is unknown too, while the language falls
    // back to "en".
    EXPECT_EQ(ZindleLocale::GetCountryCode(), "");
    EXPECT_EQ(platform::DeviceLocale::LanguageCode(), "en");
    EXPECT_EQ(ZindleLocale::GetContinentCode(), "--");
    platform::DeviceLocale::SetLocale(std::nullopt);
}

TEST(ZindleHapticTest, FeedbackNeedsAFocusedView)
{
    platform::Haptics::Reset();
    ZindleHaptic::Short();
    ZindleHaptic::Short();
    ZindleHaptic::Long();
    EXPECT_EQ(platform::Haptics::Count(platform::Haptics::VIRTUAL_KEY), 2);
    EXPECT_EQ(platform::Haptics::Count(platform::Haptics::LONG_PRESS), 1);
    platform::Haptics::SetHasFocusedView(false);
    ZindleHaptic::Short();
    // Still 2: without a focused view the call is not counted.
    EXPECT_EQ(platform::Haptics::Count(platform::Haptics::VIRTUAL_KEY), 2);
    platform::Haptics::Reset();
}

TEST(ZindleSocialMediaTest, OpensOnlyKnownNetworks)
{
    // Opened addresses are recorded in the app's folder: a temporary one here.
    auto folder = test::MakeTempFolder("social");
    engine::AppFolders::SetBase(folder);
    platform::OsBridge::Reset();
    auto opened = [] { return test::ReadFile(platform::OsBridge::OutboxFolder() / "opened-urls.txt"); };
    // The indices just outside the table on either side are refused.
    EXPECT_FALSE(ZindleSocialMedia::Open(3));
    EXPECT_FALSE(ZindleSocialMedia::Open(-1));
    // The pages are static and can be changed, so the table is saved before one address is blanked
    // and put back before the calls that should succeed.
    auto saved = ZindleSocialMedia::networkPages;
    ZindleSocialMedia::networkPages[1] = "";
    EXPECT_FALSE(ZindleSocialMedia::Open(ZindleSocialMedia::Network::Twitter));
    ZindleSocialMedia::networkPages = saved;
    EXPECT_EQ(opened(), ""); // nothing opened so far
    EXPECT_TRUE(ZindleSocialMedia::Open(ZindleSocialMedia::Network::Instagram));
    EXPECT_TRUE(ZindleSocialMedia::PrivacyPage());
    // The file holds one address per line in the order of opening, with no trace of the refused
    // calls.
    EXPECT_EQ(opened(), ZindleSocialMedia::networkPages[2] + "\n" + ZindleSocialMedia::privacyPage + "\n");
    platform::OsBridge::Reset();
    engine::AppFolders::ResetBase();
    std::filesystem::remove_all(folder);
}
