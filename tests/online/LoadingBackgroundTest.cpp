/*
 * Checks how LoadingBackground turns a JSON list into its static filenames and its bInited and
 * bDisabled flags. Each test feeds ReadList directly and reads those statics back, so the fixture
 * resets them on both sides of a test.
 */
#include "online/LoadingBackground.h"

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"

using namespace korvan;

namespace {

class LoadingBackgroundTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        test::CreateGlobal();
        LoadingBackground::ResetForTesting();
    }
    void TearDown() override
    {
        LoadingBackground::ResetForTesting();
        OnlineTest::TearDown();
    }
};

TEST_F(LoadingBackgroundTest, TheListKeepsWebAndPackagedPicturesOnly)
{
    // Of the four entries, the file: address and the number 3 are dropped without failing the
    // read, which leaves two.
    EXPECT_TRUE(LoadingBackground::ReadList(
        R"([{"uri": "file:///etc/passwd"}, {"uri": "res:Common/DefaultLoadingScreen"}, {"uri": 3}, {"uri": "https://x/1.png"}])"));
    EXPECT_EQ(LoadingBackground::filenames.size(), 2u);
    EXPECT_TRUE(LoadingBackground::bInited);
    for (const std::string& name : LoadingBackground::filenames)
        EXPECT_TRUE(name.rfind("res:", 0) == 0 || name.rfind("https://", 0) == 0) << name;
}

TEST_F(LoadingBackgroundTest, AnEmptyListDisablesAndABadOneChangesNothing)
{
    EXPECT_TRUE(LoadingBackground::ReadList("[]"));
    EXPECT_TRUE(LoadingBackground::bDisabled);
    EXPECT_FALSE(LoadingBackground::bInited);
    LoadingBackground::ResetForTesting();
    // The good first entry is not kept either: one element that is not an object rejects the whole
    // list.
    EXPECT_FALSE(LoadingBackground::ReadList(R"([{"uri": "res:a"}, 7])"));
    EXPECT_FALSE(LoadingBackground::ReadList("{}"));
    EXPECT_TRUE(LoadingBackground::filenames.empty());
    EXPECT_FALSE(LoadingBackground::bDisabled);
}

} // namespace
