/*
 * Tests how tweens keep time, turn, stop and raise events, alone, under the shared manager and
 * grouped into sets. A probe tween records every value it is given, so tests can see what was
 * applied and in which order. Some tests call UpdateTween with an exact time step; others let the
 * engine run frames, at 60 to the second, and so go through the manager. Objects are kept inactive
 * while they are configured, because activation is when components read their settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "ui/BaseTween.h"
#include "ui/TweenManager.h"
#include "ui/TweenPosition.h"
#include "ui/TweenRotation.h"
#include "ui/TweenScale.h"
#include "ui/TweenSet.h"
#include "ui/TweenTrigger.h"

namespace {

using korvan::BaseTween;
using korvan::TweenManager;
using korvan::TweenMode;
using korvan::TweenSet;

// A tween that writes down every value it applies.
class ProbeTween : public BaseTween {
public:
    std::vector<float> applied;
    // Optional log shared with event listeners, so a test can see the order of events and applied
    // values. It must be set back to null before the vector it points to goes away.
    std::vector<std::string>* journal = nullptr;
    void Apply(float value) override
    {
        applied.push_back(value);
        if (journal)
            journal->push_back("apply " + std::to_string(value));
    }
};

class TweenTest : public enginetest::EngineFixture {
protected:
    // The object stays inactive while the fields are set, so playOnAwake is judged on the final
    // settings and not on the defaults. The listeners join after activation, so events raised by
    // the activation itself are not counted.
    ProbeTween* MakeTween(TweenMode mode, float duration = 1.0f, bool playOnAwake = false)
    {
        auto* go = engine::GameObject::Create("tween");
        go->SetActive(false);
        auto* t = go->AddComponent<ProbeTween>();
        t->mode = mode;
        t->duration = duration;
        t->playOnAwake = playOnAwake;
        go->SetActive(true);
        t->onBegin.Subscribe([this] { ++begins; });
        t->onEnd.Subscribe([this] { ++ends; });
        return t;
    }
    // Shared by all tweens that MakeTween creates in a test; set to zero before a step to count
    // that step alone.
    int begins = 0;
    int ends = 0;
};

struct StepCase {
    const char* name;
    TweenMode mode;
    bool backward;   // placed going backward (reset to its end first)
    float placeAt;   // time reached before the step
    float step;
    float time;      // expected after the step
    bool forward;    // expected direction
    bool playing;
    int begins;      // events raised by the step
    int ends;
    float value;     // last applied value (linear curve)
};

TEST_F(TweenTest, StepTableByMode)
{
    // Every row uses a one-second tween, so time and linear value agree. Going past the end, 0.95
    // + 0.1 = 1.05: Once stops at 1, Loop carries the rest over to 0.05, and PingPong reflects it
    // to 0.95 and turns round. Events belong to the places, not the direction of travel: reaching
    // the upper end raises onEnd, and reaching zero raises onBegin.
    const StepCase cases[] = {
        {"once forward ends", TweenMode::Once, false, 0.95f, 0.1f, 1.0f, true, false, 0, 1, 1.0f},
        {"once backward begins", TweenMode::Once, true, 0.05f, 0.1f, 0.0f, false, false, 1, 0, 0.0f},
        {"once inside", TweenMode::Once, false, 0.25f, 0.5f, 0.75f, true, true, 0, 0, 0.75f},
        {"loop forward wraps", TweenMode::Loop, false, 0.95f, 0.1f, 0.05f, true, true, 0, 1, 0.05f},
        {"loop backward wraps", TweenMode::Loop, true, 0.05f, 0.1f, 0.95f, false, true, 1, 0, 0.95f},
        {"pingpong forward turns", TweenMode::PingPong, false, 0.95f, 0.1f, 0.95f, false, true, 0, 1, 0.95f},
        {"pingpong backward turns", TweenMode::PingPong, true, 0.05f, 0.1f, 0.05f, true, true, 1, 0, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeTween* t = MakeTween(c.mode);
        // Reset(false) puts the tween at its end and facing backward, so Play then runs it towards
        // zero.
        if (c.backward)
            t->Reset(false);
        t->Play();
        // Brings the tween to placeAt. A backward tween starts at 1, so reaching 0.05 takes a step
        // of 0.95.
        t->UpdateTween(c.backward ? 1.0f - c.placeAt : c.placeAt);
        ASSERT_NEAR(t->time, c.placeAt, 1e-5f);
        // Starting at time 0 already raises onBegin, so the counters are cleared to leave only the
        // events of the step under test.
        begins = ends = 0;
        t->UpdateTween(c.step);
        EXPECT_NEAR(t->time, c.time, 1e-5f);
        EXPECT_EQ(t->isForward(), c.forward);
        EXPECT_EQ(t->isPlaying(), c.playing);
        EXPECT_EQ(begins, c.begins);
        EXPECT_EQ(ends, c.ends);
        ASSERT_FALSE(t->applied.empty());
        EXPECT_NEAR(t->applied.back(), c.value, 1e-5f);
    }
}

TEST_F(TweenTest, OnceStopListenersRunBeforeTheEndValue)
{
    std::vector<std::string> journal;
    ProbeTween* t = MakeTween(TweenMode::Once);
    t->journal = &journal;
    t->onTweenStop.Subscribe([&] { journal.push_back("stop"); });
    t->Play();
    // Drops what Play wrote, leaving only the entries of the final step.
    journal.clear();
    // Twice the duration, so a single step overshoots; the value applied is held at 1. The stop
    // listeners run first and therefore still see the target at its previous value.
    t->UpdateTween(2.0f);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "stop");
    EXPECT_EQ(journal[1], "apply 1.000000");
    t->journal = nullptr; // the shutdown's reset applies again
}

// A duration of zero is not an instant finish. The tween counts as started and playing, but frames
// neither advance it nor apply a value, so it does not end by itself.
TEST_F(TweenTest, ZeroDurationRegistersButNeverMoves)
{
    ProbeTween* t = MakeTween(TweenMode::Once, 0.0f);
    int starts = 0;
    t->onTweenStart.Subscribe([&] { ++starts; });
    t->Play();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(begins, 1); // a start on time 0
    Step(10);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_TRUE(t->applied.empty());
    EXPECT_EQ(t->time, 0.0f);
}

TEST_F(TweenTest, PlayWhilePlayingKeepsTimeAndInactivePlayWaitsForEnable)
{
    ProbeTween* t = MakeTween(TweenMode::Once, 2.0f);
    t->Play();
    t->UpdateTween(0.5f);
    // A second Play on a running tween is no restart; the time reached so far must survive it.
    t->Play();
    EXPECT_FLOAT_EQ(t->time, 0.5f);

    ProbeTween* later = MakeTween(TweenMode::Once, 2.0f);
    later->gameObject()->SetActive(false);
    // Play on an inactive object is remembered, not lost: nothing runs yet, and activation starts
    // it although playOnAwake is false.
    later->Play();
    EXPECT_FALSE(later->isPlaying());
    later->gameObject()->SetActive(true);
    EXPECT_TRUE(later->isPlaying());
}

TEST_F(TweenTest, ManagerStepsGameOrRealTimeAndDisableResets)
{
    ProbeTween* game = MakeTween(TweenMode::Once, 10.0f);
    ProbeTween* real = MakeTween(TweenMode::Once, 10.0f);
    real->ignoreTimeScale = true;
    game->Play();
    real->Play();
    // Six frames make 0.1 seconds. At normal time scale both clocks agree, so the tweens cannot be
    // told apart yet.
    Step(6);
    EXPECT_NEAR(game->time, 0.1f, 1e-4f);
    EXPECT_NEAR(real->time, 0.1f, 1e-4f);
    // Stopping game time separates them: only the tween that ignores the time scale moves on to
    // 0.2.
    engine::Time::SetTimeScale(0.0f);
    Step(6);
    EXPECT_NEAR(game->time, 0.1f, 1e-4f);
    EXPECT_NEAR(real->time, 0.2f, 1e-4f);
    // The time scale is global, so it is put back before the rest of the test.
    engine::Time::SetTimeScale(1.0f);

    ASSERT_NE(TweenManager::instance(), nullptr);
    EXPECT_EQ(TweenManager::instance()->PlayingCount(BaseTween::UpdateType::Frame), 2u);
    // Deactivation does more than pause: the tween leaves the manager's list and its time returns
    // to 0, so enabling it later does not resume halfway.
    game->gameObject()->SetActive(false);
    EXPECT_FALSE(game->isPlaying());
    EXPECT_EQ(game->time, 0.0f);
    EXPECT_EQ(TweenManager::instance()->PlayingCount(BaseTween::UpdateType::Frame), 1u);
}

TEST_F(TweenTest, ATweenThatStopsOthersDuringTheWalkDoesNotBreakIt)
{
    // Created and played in reverse, so that the short tween a ends up first in the walk.
    ProbeTween* c = MakeTween(TweenMode::Once, 10.0f);
    ProbeTween* b = MakeTween(TweenMode::Once, 10.0f);
    ProbeTween* a = MakeTween(TweenMode::Once, 0.01f);
    // Each Play joins at the head: the walk visits a, then b, then c.
    c->Play();
    b->Play();
    a->Play();
    // a ends in its first step and stops its successor and the last one.
    a->onEnd.Subscribe([&] {
        // Removes the tween the manager would visit next, while the manager is still inside a's
        // update. A walk holding on to an already chosen successor would step a tween that has
        // left the list.
        b->Stop();
        c->Stop();
    });
    // One frame lasts about 0.0167 seconds, longer than a's duration of 0.01, so a ends in this
    // first step.
    Step(1);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(b->time, 0.0f); // never stepped after being taken out
    EXPECT_EQ(c->time, 0.0f);
    EXPECT_EQ(TweenManager::instance()->PlayingCount(BaseTween::UpdateType::Frame), 0u);
    // Another frame with the list now empty, to show that the removals left it in a state that can
    // still be walked.
    Step(1);
}

TEST_F(TweenTest, KindsApplyUnclampedLerps)
{
    auto* go = engine::GameObject::Create("kinds");
    auto* scale = go->AddComponent<korvan::TweenScale>();
    scale->playOnAwake = false;
    scale->from = glm::vec3(1.0f);
    scale->to = glm::vec3(3.0f);
    // From 1 to 3 at 1.5 gives 1 + 2 * 1.5 = 4.
    scale->Apply(1.5f); // a curve value beyond 1 extrapolates
    EXPECT_NEAR(go->transform()->localScale().x, 4.0f, 1e-5f);

    auto* pos = engine::GameObject::Create("pos")->AddComponent<korvan::TweenPosition>();
    pos->playOnAwake = false;
    pos->from = {1, 0, 0};
    pos->to = {2, 0, 0};
    pos->SetProgress(0.5f);
    EXPECT_NEAR(pos->transform()->localPosition().x, 1.5f, 1e-5f);
    pos->toIsOffset = true; // end = from + to = 3
    pos->SetProgress(1.0f);
    EXPECT_NEAR(pos->transform()->localPosition().x, 3.0f, 1e-5f);
    pos->fromIsOffset = true; // start = to + from = end: no movement
    // The start is 2 + 1 and the end is 1 + 2, so both points are at x = 3.
    EXPECT_EQ(pos->PointAt(0.0f), pos->PointAt(1.0f));

    auto* rot = engine::GameObject::Create("rot")->AddComponent<korvan::TweenRotation>();
    rot->playOnAwake = false;
    rot->to = {0, 90, 0};
    rot->SetProgress(0.5f);
    EXPECT_NEAR(rot->transform()->localEulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(TweenTest, TriggerRestartsItsTweensOncePerCooldown)
{
    ProbeTween* target = MakeTween(TweenMode::Once, 10.0f);
    auto* go = engine::GameObject::Create("trigger");
    go->SetActive(false);
    auto* trigger = go->AddComponent<korvan::TweenTrigger>();
    // The trigger refers to the target's transform and works out the tweens itself. The list is
    // filled while the object is inactive, and the check after activation shows that one tween was
    // found.
    trigger->tweenTargets.emplace_back(target->transform());
    trigger->cooldown = 0.5f;
    go->SetActive(true);
    ASSERT_EQ(trigger->tweens().size(), 1u);
    // Sixty frames are one second. The cooldown of 0.5 counts from time 0, so an earlier first
    // Fire would be ignored.
    Step(60); // past the cooldown from time 0
    trigger->Fire();
    EXPECT_TRUE(target->isPlaying());
    Step(6);
    EXPECT_GT(target->time, 0.0f);
    trigger->Fire(); // within the cooldown: nothing
    EXPECT_GT(target->time, 0.0f);
    // With the six frames before, 36 frames or 0.6 seconds have passed since the first Fire, so
    // the cooldown is over and this one takes effect.
    Step(30);
    trigger->Fire();
    EXPECT_EQ(target->time, 0.0f); // restarted from its beginning
}

// ---- sets -----------------------------------------------------------------

class TweenSetTest : public TweenTest {
protected:
    // A set over one object holding the given tweens.
    TweenSet* MakeSet(std::vector<TweenMode> modes)
    {
        // The root stays inactive until the set's list is filled, so the set is complete when it
        // first wakes. The list names the member object, and the set finds the tweens on it; every
        // tween lasts 0.5 seconds, or 30 frames.
        auto* root = engine::GameObject::Create("set");
        root->SetActive(false);
        auto* member = engine::GameObject::Create("member", root->transform());
        for (TweenMode m : modes) {
            auto* t = member->AddComponent<ProbeTween>();
            t->mode = m;
            t->duration = 0.5f;
            t->playOnAwake = false;
        }
        auto* set = root->AddComponent<TweenSet>();
        set->tweens.emplace_back(member);
        root->SetActive(true);
        return set;
    }
};

// Only the Once tween counts towards completion, as a looping one does not end. After 40 frames
// the 30-frame tween has stopped, so both the callback and the event have come exactly once.
TEST_F(TweenSetTest, ShowCompletesWhenCountedTweensStop)
{
    TweenSet* set = MakeSet({TweenMode::Once, TweenMode::Loop});
    int done = 0, shown = 0;
    set->onShowComplete.Subscribe([&] { ++shown; });
    shown = 0;
    set->Show([&] { ++done; });
    EXPECT_TRUE(set->isPlaying());
    Step(40);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(set->isPlaying());
    EXPECT_TRUE(set->isShown());
}

// With only Loop and PingPong tweens there is nothing whose stop could complete the set, so a
// callback passed to Show is not run. An empty set has nothing to wait for and completes inside
// Show, before any frame.
TEST_F(TweenSetTest, WithoutAOnceTweenShowNeverCompletesAndEmptySetCompletesAtOnce)
{
    TweenSet* loops = MakeSet({TweenMode::Loop, TweenMode::PingPong});
    int done = 0;
    loops->Show([&] { ++done; });
    Step(60);
    EXPECT_EQ(done, 0);

    TweenSet* empty = MakeSet({});
    empty->Show([&] { ++done; });
    EXPECT_EQ(done, 1);
}

// Hide turns the running tween round where it stands instead of jumping to the end. It needs only
// the 0.1 seconds already played to get back to 0, and the callback of the interrupted Show is
// discarded, not run late.
TEST_F(TweenSetTest, HideDuringShowReversesAndDropsTheShowCallback)
{
    TweenSet* set = MakeSet({TweenMode::Once});
    auto* tween = set->members().front();
    int showDone = 0, hideDone = 0;
    set->Show([&] { ++showDone; });
    Step(6); // 0.1 s in
    float at = tween->time;
    set->Hide([&] { ++hideDone; });
    EXPECT_FALSE(tween->isForward());
    EXPECT_NEAR(tween->time, at, 1e-5f);
    Step(30);
    EXPECT_EQ(showDone, 0);
    EXPECT_EQ(hideDone, 1);
    EXPECT_EQ(tween->time, 0.0f);
}

TEST_F(TweenSetTest, ImmediateSwitchDuringAnimationCompletesTwice)
{
    TweenSet* set = MakeSet({TweenMode::Once});
    int showDone = 0, hides = 0;
    // Counts completions of the hidden state. The set has already switched to hidden when the
    // running tween stops, which is why both completions arrive here.
    set->onHideComplete.Subscribe([&] { ++hides; });
    set->Show([&] { ++showDone; });
    Step(3);
    set->HideImmediate();
    // The stop of the counted tween completes with the new state (running
    // the pending callback), then the immediate switch completes once more.
    EXPECT_EQ(showDone, 1);
    EXPECT_EQ(hides, 2);
    EXPECT_FALSE(set->isShown());
}

TEST_F(TweenSetTest, ShowAgainReplaysFromTheBeginningAndDisableOnHide)
{
    TweenSet* set = MakeSet({TweenMode::Once});
    set->disableOnHide = true;
    auto* tween = set->members().front();
    // Jumps to the shown state without animating, leaving the tween at its full duration.
    set->ShowImmediate();
    EXPECT_EQ(tween->time, tween->duration);
    // Showing a set that is already shown rewinds it and plays again; it does not return at once.
    set->Show();
    EXPECT_TRUE(tween->isForward());
    EXPECT_EQ(tween->time, 0.0f);
    Step(40);
    int hidden = 0;
    set->Hide([&] { ++hidden; });
    // Lets the hide animation run out. The object is switched off only on completion, since
    // switching it off earlier would reset the tweens and cut the animation short.
    Step(40);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(set->gameObject()->activeSelf());
}

} // namespace
