/*
 * Checks the two gates a shared replay passes on the social screen: the form of its id, and the
 * indices in its header. Both are static checks, called without building the screen.
 */
#include "screens/SocialScreen.h"

#include <gtest/gtest.h>

#include "replay/KorvanReplay.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::SocialScreen;

TEST(SocialScreenIds, OnlyPlainNamesAreReplayIds)
{
    for (const char* id : {"A6oMefGTnb4auuG5", "a-b_c", "0"})
        EXPECT_TRUE(SocialScreen::IsValidReplayId(id)) << id;
    for (const char* id : {"", "../config", "a/b", "a%2Fb", "a b", "a?x=1", "a\\b", "ü"})
        EXPECT_FALSE(SocialScreen::IsValidReplayId(id)) << id;
    // All 65 characters are permitted ones, so only the length can cause the refusal.
    EXPECT_FALSE(SocialScreen::IsValidReplayId(std::string(65, 'a')));
}

class SocialScreenHeader : public screenstest::ScreensFixture {};

// Every index a shared replay's header carries must name an entry of this
// game's data sets before the screen shows or plays it.
TEST_F(SocialScreenHeader, IndicesOutsideTheDataSetsAreRefused)
{
    korvan::KorvanReplay replay;
    ASSERT_TRUE(SocialScreen::HeaderIndicesValid(replay)) << "the first theme, costume and board parts";
    // Each call changes a fresh replay that would otherwise pass, so a refusal can only come from
    // the changed field.
    auto refused = [](auto change) {
        korvan::KorvanReplay r;
        change(r);
        return !SocialScreen::HeaderIndicesValid(r);
    };
    EXPECT_TRUE(refused([](korvan::KorvanReplay& r) { r.themeIndex = 200; }));
    EXPECT_TRUE(refused([](korvan::KorvanReplay& r) { r.costumePartsIndex[2] = 255; }));
    EXPECT_TRUE(refused([](korvan::KorvanReplay& r) { r.boardPartsIndex[1] = 255; }));
    EXPECT_TRUE(refused([](korvan::KorvanReplay& r) {
        // The special board is switched on together with its index, so that the index is in use.
        r.usingSpecialBoard = true;
        r.specialBoardsIndex = 255;
    }));
}

} // namespace
