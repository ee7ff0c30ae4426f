/*
 * Runs the scrolling stats strip with a made-up feed of alternating labels and values. Make builds
 * an inactive strip, and activating it reads the feed and fills the strip. Ticks then move the
 * texts left and return those that have gone to one of two pools, by kind. The tests read text
 * positions, pools and feed index directly from the ticker.
 */
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/StatsTicker.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::StatsTicker;

class Ticker : public screenstest::ScreensFixture {
protected:
    void TearDown() override
    {
        // The feed is static and may capture a test's local counter, so it must not outlast the
        // test.
        StatsTicker::GetTickerStatsFunc = nullptr;
        ScreensFixture::TearDown();
    }
    // A strip `width` wide with 100-wide label and 50-wide value templates.
    StatsTicker* Make(float width)
    {
        auto* go = engine::GameObject::Create("Ticker");
        // Inactive, so that the test can set the feed and speed before the first fill.
        go->SetActive(false);
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetSizeDelta({width, 40});
        for (auto [name, w] : {std::pair{"NameText", 100.0f}, std::pair{"ValueText", 50.0f}}) {
            auto* t = MakeText(name, go->transform());
            auto* r = t->gameObject()->GetComponent<engine::RectTransform>();
            r->SetAnchors({0, 0}, {0, 0});
            r->SetSizeDelta({w, 30});
        }
        auto* ticker = go->AddComponent<StatsTicker>();
        ticker->spacing = 30.0f;
        return ticker;
    }
    static float X(engine::Text* t) { return t->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x; }
};

TEST_F(Ticker, HiddenWithoutAFeed)
{
    auto* ticker = Make(500);
    ticker->gameObject()->SetActive(true);
    EXPECT_FALSE(ticker->gameObject()->activeSelf());
}

TEST_F(Ticker, FillsInOrderWithTheGapRules)
{
    StatsTicker::GetTickerStatsFunc = [] {
        return std::vector<std::string>{"Best:", "100m", "Runs:", "7"};
    };
    auto* ticker = Make(100000); // wider than everything: bounded fill
    ticker->gameObject()->SetActive(true);
    // The strip never gets full at this width, so the spawn limit ends the fill: one first text
    // plus the per-frame maximum.
    ASSERT_EQ(ticker->activeStatsTexts.size(), 1u + StatsTicker::MAX_SPAWNS_PER_FRAME);
    const auto& s = ticker->activeStatsTexts;
    EXPECT_EQ(s[0]->text(), "Best:");
    EXPECT_EQ(s[1]->text(), "100m");
    EXPECT_EQ(s[4]->text(), "Best:") << "wraps round the feed";
    // Label then value: a third of the spacing; value then label: the spacing.
    EXPECT_NEAR(X(s[1]) - X(s[0]), 100.0f + 0.33f * 30.0f, 1e-3f);
    // The value is 50 wide and the full spacing is 30, so the next label starts 80 further on.
    EXPECT_NEAR(X(s[2]) - X(s[1]), 50.0f + 30.0f, 1e-3f);
}

TEST_F(Ticker, RecyclesByKindAndRereadsTheFeed)
{
    int reads = 0;
    StatsTicker::GetTickerStatsFunc = [&reads] {
        ++reads;
        return std::vector<std::string>{"Best:", std::to_string(reads * 100) + "m"};
    };
    // At speed 60 each tick of 1/60 s moves the texts one unit, so the label is gone after about
    // 100 ticks and the value about 60 later (a gap of 9.9 plus its width of 50). The limit of 200
    // only stops a broken ticker from looping forever.
    auto* ticker = Make(300);
    ticker->speed = 60.0f;
    ticker->gameObject()->SetActive(true);
    // 100 units wide: gone after a little over 100 / 60 s of game time.
    for (int i = 0; i < 200 && ticker->textPoolTexts.empty(); ++i)
        ticker->Tick(1.0f / 60.0f);
    ASSERT_EQ(ticker->textPoolTexts.size(), 1u);
    // The label was entry 0; the front of the strip is now entry 1, the value.
    EXPECT_EQ(ticker->firstTickerStatIndex, 1);
    EXPECT_EQ(ticker->activeStatsTexts.front()->text(), "100m");
    for (int i = 0; i < 200 && ticker->valuePoolTexts.empty(); ++i)
        ticker->Tick(1.0f / 60.0f);
    EXPECT_EQ(ticker->valuePoolTexts.size(), 1u) << "the value goes to the value pool";

    ticker->gameObject()->SetActive(false);
    EXPECT_TRUE(ticker->activeStatsTexts.empty());
    ticker->gameObject()->SetActive(true);
    // "200m" comes from the second read, so scrolling did not read the feed again, but
    // reactivating did.
    EXPECT_EQ(ticker->activeStatsTexts.at(1)->text(), "200m");
}

} // namespace
