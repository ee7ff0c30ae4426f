// The offer popup's scheduling: warm-up, priority and views, the random
// tie-break, single showings and the minimum priority.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "engine/base/Clock.h"
#include "online/OfferPopupController.h"
#include "online/ZindleMessages.h"

namespace {

using korvan::OfferPopupController;
using namespace std::chrono;

// Offers live in a single shared controller, so each test starts and ends by clearing it. Time
// moves only through Advance.
class OfferPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Clock::SetFixedUtcNow(sys_days{2026y / March / 10} + 12h);
        offers().Clear();
    }
    void TearDown() override
    {
        offers().Clear();
        // The picker a test sets refers to that test's local variables, so it must not outlive the
        // test.
        OfferPopupController::pickIndex.Clear();
        engine::Clock::SetFixedUtcNow(std::nullopt);
    }
    static OfferPopupController& offers() { return OfferPopupController::instance(); }
    static void Advance(double seconds) { engine::Clock::Advance(duration_cast<engine::Ticks>(duration<double>(seconds))); }
    // An eligibility test that always agrees, leaving time, priority and views to decide.
    static auto Yes() { return [] { return true; }; }
    static auto Popup() { return std::make_shared<OfferPopupController::Popup>(); }
};

TEST_F(OfferPopupTest, AWarmUpHoldsTheFirstShowingAndNoTestMeansNeverEligible)
{
    // The last two numbers are the cool-off and the warm-up: this offer may not show during its
    // first 60 seconds.
    offers().AddOffer("late", Popup(), Yes(), 0.0f, 60.0f);
    offers().AddOffer("untested", Popup(), nullptr, 0.0f, 0.0f);
    // 59 seconds is still inside the warm-up; the two added below make 61. The untested offer has
    // no warm-up, so it is its missing test that holds it back here.
    Advance(59.0);
    EXPECT_FALSE(offers().ShowAnOffer(0, 0));
    Advance(2.0);
    std::string shown;
    EXPECT_TRUE(offers().ShowAnOffer([&](OfferPopupController::Offer& o) { shown = o.tag; }, 0, 0));
    EXPECT_EQ(shown, "late");
}

TEST_F(OfferPopupTest, PriorityAndViewsPickAndEqualViewsDrawAtRandom)
{
    // Both references are used after later calls, so an offer has to stay in place when another is
    // added.
    auto& high = offers().AddOffer("high", 0, 0, 5, Popup(), Yes(), nullptr, 0.0f, 0.0f);
    auto& low = offers().AddOffer("low", 0, 0, 3, Popup(), Yes(), nullptr, 0.0f, 0.0f);
    Advance(1.0);
    // Both unseen: the run holds both, whatever their priorities.
    int runSize = 0;
    // Records how many offers are in the draw and takes the last one: of two, index 1, which is
    // "low".
    OfferPopupController::pickIndex.Set([&](int n) {
        runSize = n;
        return n - 1;
    });
    std::string shown;
    auto show = [&](OfferPopupController::Offer& o) { shown = o.tag; };
    EXPECT_TRUE(offers().ShowAnOffer(show, 0, 0));
    EXPECT_EQ(runSize, 2);
    EXPECT_EQ(shown, "low");
    // Now "low" has been seen: the unseen higher priority comes first alone.
    runSize = 0;
    Advance(1.0);
    EXPECT_TRUE(offers().ShowAnOffer(show, 0, 0));
    EXPECT_EQ(shown, "high");
    EXPECT_EQ(runSize, 0) << "a run of one is picked directly";
    EXPECT_EQ(high.views, 1);
    EXPECT_EQ(low.views, 1);
    // The minimum priority leaves "low" out, on both forms.
    Advance(1.0);
    // With "high" disabled only "low" is left, and its priority of 3 is under the minimum of 4.
    high.enabled = false;
    EXPECT_FALSE(offers().ShowAnOffer(show, 0, 4));
    EXPECT_FALSE(offers().ShowAnOffer(0, 4));
    EXPECT_FALSE(offers().ShowAnOffer(show, 1, 0)) << "another group";
}

TEST_F(OfferPopupTest, ASingleShowingOfferIsShownOnceUntilEnabledAgain)
{
    int refreshed = 0;
    // A negative cool-off marks a single showing: the offer disables itself once shown, so waiting
    // 100 seconds does not bring it back.
    auto& once = offers().AddOffer("once", 0, 0, 0, Popup(), Yes(), [&](OfferPopupController::Popup&) { ++refreshed; },
                                   -1.0f, 0.0f);
    Advance(1.0);
    auto show = [](OfferPopupController::Offer&) {};
    EXPECT_TRUE(offers().ShowAnOffer(show, 0, 0));
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(once.enabled);
    Advance(100.0);
    EXPECT_FALSE(offers().ShowAnOffer(show, 0, 0));
    offers().SetEnabled("once");
    EXPECT_TRUE(offers().ShowAnOffer(show, 0, 0));

    // A cool-off: not again until it has passed; the plain form shows the
    // popup through the messages' popup and applies no cool-off.
    auto& cool = offers().AddOffer("cool", 1, Popup(), Yes(), 30.0f, 0.0f);
    Advance(1.0);
    EXPECT_TRUE(offers().ShowAnOffer(show, 1, 0));
    // 29 of the 30 seconds have passed, so it is refused; two more make 31.
    Advance(29.0);
    EXPECT_FALSE(offers().ShowAnOffer(show, 1, 0));
    Advance(2.0);
    EXPECT_TRUE(offers().ShowAnOffer(1, 0)) << "no popup screen: dropped, still counted";
    int popups = 0;
    const auto token = korvan::ZindleMessages::showPopup.Subscribe([&](const korvan::ZindleMessages::Popup&) { ++popups; });
    // Shown twice with no time between, which a cool-off of 30 seconds would prevent if this form
    // applied one.
    EXPECT_TRUE(offers().ShowAnOffer(1, 0));
    EXPECT_TRUE(offers().ShowAnOffer(1, 0));
    korvan::ZindleMessages::showPopup.Unsubscribe(token);
    EXPECT_EQ(popups, 2);
    // One showing through the callback and three through the plain form; refused attempts are not
    // counted.
    EXPECT_EQ(cool.views, 4);
}

} // namespace
