/*
 * Checks the starting, ending and cancelling of crash effects, and the pickup that offers them.
 * LoggingEffect sits in the static effect table, so its log shows which calls Activate, the frame
 * updates and Cancel lead to. The pickup tests supply start values through one static hook, catch
 * drawn values through another, and read which icon is showing. The last test collects a pickup
 * through the manager and checks the kind the rider receives.
 */
#include <string>
#include <vector>

#include "rider/Rider.h"
#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::CrashEffect;
using korvan::CrashEffectPickup;

namespace {

// A crash effect that logs its calls and ends when its time is up.
class LoggingEffect : public CrashEffect {
public:
    // Calls in the order they came. CancelEffect() goes through End(), so a cancelled run logs
    // "cancel" and then "end", while a run that times out logs "end" alone.
    std::vector<std::string> log;
    void SetupEffect() override { log.push_back("setup"); }
    void UpdateEffect() override
    {
        progression = ProgressNow();
        if (progression >= 1.0f)
            End();
    }
    void End() override
    {
        log.push_back("end");
        gameObject()->SetActive(false);
        // The flag is shared by all effects, so an effect that ends without dropping it would
        // still be reported as running.
        active = false;
    }
    void CancelEffect() override
    {
        log.push_back("cancel");
        End();
    }
};

class CrashEffectTest : public WorldFixture {
protected:
    // Returns a pickup that is still switched off, so callers can set their hooks first. The icon
    // objects are made in typeNames order, which lets Shown() use an effect type as the index of
    // its icon.
    CrashEffectPickup* MakeCrashPickup()
    {
        engine::GameObject* go = engine::GameObject::Create("CrashEffectPickup");
        go->SetActive(false);
        engine::GameObject* effects = engine::GameObject::Create("Effects", go->transform());
        for (const char* name : CrashEffect::typeNames)
            engine::GameObject::Create(name, effects->transform());
        auto* p = go->AddComponent<CrashEffectPickup>();
        p->pickupType = CrashEffectPickup::TYPE_CRASH_EFFECT;
        p->effectShowDuration = 1.0f;
        return p;
    }

    // Gives the index of the visible icon, or -2 unless exactly one is visible. With icons 1 and 3
    // both on, count is 2 and the result is -2, so a leftover icon cannot pass for a valid kind.
    static int Shown(CrashEffectPickup* p)
    {
        int shown = -1, count = 0;
        for (int i = 0; i < CrashEffect::TYPE_COUNT; ++i)
            if (p->effectObjs[static_cast<size_t>(i)]->activeSelf()) {
                shown = i;
                ++count;
            }
        return count == 1 ? shown : -2;
    }
};

TEST_F(CrashEffectTest, ActivateRunsTheKindAndOutOfTableKindsAreSkipped)
{
    MakeRider("Player");
    engine::GameObject* go = engine::GameObject::Create("LowGravity");
    auto* effect = go->AddComponent<LoggingEffect>();
    effect->duration = 0.5f;
    go->SetActive(false);
    CrashEffect::crashEffectInstances[1] = effect;

    CrashEffect::Cancel(); // nothing running: nothing happens
    EXPECT_TRUE(effect->log.empty());
    // Three ways to be refused: a number beyond the table, None, and a valid type whose slot is
    // empty. None of them may set `active`.
    EXPECT_FALSE(CrashEffect::Activate(static_cast<CrashEffect::Type>(7)));
    EXPECT_FALSE(CrashEffect::Activate(CrashEffect::Type::None));
    EXPECT_FALSE(CrashEffect::Activate(CrashEffect::Type::RocketPack)); // not loaded
    EXPECT_FALSE(CrashEffect::active);

    std::vector<CrashEffect::Type> published;
    CrashEffect::publishActiveType.Set([&](CrashEffect::Type t) { published.push_back(t); });
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::LowGravity));
    EXPECT_TRUE(CrashEffect::active);
    EXPECT_EQ(effect->rider, player->rider());
    EXPECT_EQ(published, std::vector<CrashEffect::Type>{CrashEffect::Type::LowGravity});
    // 16 frames are 0.25 s of a 0.5 s effect, so progress is one half, give or take one frame's
    // share. The next 20 bring it to about 0.56 s and past the end.
    Step(16);
    EXPECT_NEAR(CrashEffect::progression, 0.5f, FRAME / 0.5f + 1e-4f);
    Step(20);
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_GE(CrashEffect::progression, 1.0f); // kept for the HUD

    // The second argument replaces the effect's own 0.5 s for this run and lands in duration_.
    ASSERT_TRUE(CrashEffect::Activate(CrashEffect::Type::LowGravity, 3.0f));
    EXPECT_FLOAT_EQ(effect->duration_, 3.0f);
    CrashEffect::Cancel();
    EXPECT_FALSE(CrashEffect::active);
    EXPECT_EQ(effect->log, (std::vector<std::string>{"setup", "end", "setup", "cancel", "end"}));
    CrashEffect::publishActiveType.Clear();
}

TEST_F(CrashEffectTest, PickupCyclesItsIconsInGameTime)
{
    MakeRider("Player");
    CrashEffectPickup::HandleGetCrashEffectIter.Set([] { return 3; });
    CrashEffectPickup::AddCrashEffectIterToCurrent.Set([](int) { ADD_FAILURE() << "a supplied value is not drawn"; });
    CrashEffectPickup* p = MakeCrashPickup();
    p->gameObject()->SetActive(true);
    EXPECT_EQ(CrashEffectPickup::active, p);
    std::vector<int> seen;
    for (int second = 0; second < 5; ++second) {
        // One step and then 63 make a full second, the time each icon is shown, so every sample
        // falls on the first frame of a new icon.
        Step();
        seen.push_back(Shown(p));
        Step(63);
    }
    // Start value 3: the first frame shows HamsterBall, then one per second.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(CrashEffectTest, StartValuesComeFromTheReplayOrAreDrawnAndRecorded)
{
    MakeRider("Player");
    std::vector<int> recorded = {4, 9, -7};
    size_t next = 0;
    std::vector<int> drawn;
    // Hands out the recorded values in turn, then -1, which tells the pickup to draw its own.
    CrashEffectPickup::HandleGetCrashEffectIter.Set([&] { return next < recorded.size() ? recorded[next++] : -1; });
    CrashEffectPickup::AddCrashEffectIterToCurrent.Set([&](int v) { drawn.push_back(v); });

    struct Case {
        const char* name;
        int first;
    };
    // Out-of-range values are clamped into 0..4, never used as an index.
    const std::vector<Case> cases = {{"recorded 4", 1}, {"recorded 9 clamped to 4", 1}, {"recorded -7 clamped to 0", 1}};
    // The first icon is (start + 1) % 4, so all three cases give 1: 4 leads to 5 % 4, 9 is first
    // clamped to 4, and -7 is clamped to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashEffectPickup* p = MakeCrashPickup();
        p->gameObject()->SetActive(true);
        // Collected before its first frame: still one of the four kinds.
        EXPECT_TRUE(CrashEffect::IsValid(static_cast<int32_t>(p->activeType())));
        Step();
        EXPECT_EQ(Shown(p), c.first);
        p->gameObject()->SetActive(false);
        // Switching off must release the static slot, or the next case's pickup would take itself
        // for a second one and vanish.
        EXPECT_EQ(CrashEffectPickup::active, nullptr);
    }
    EXPECT_TRUE(drawn.empty());
    // Past the recording the pickup draws and reports its value.
    CrashEffectPickup* p = MakeCrashPickup();
    p->gameObject()->SetActive(true);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_GE(drawn[0], 0);
    EXPECT_LE(drawn[0], 4);
    Step();
    EXPECT_EQ(Shown(p), (drawn[0] + 1) % 4);

    // A second pickup while the first is on the course removes itself, drawing nothing.
    CrashEffectPickup* second = MakeCrashPickup();
    second->gameObject()->SetActive(true);
    EXPECT_FALSE(second->gameObject()->activeSelf());
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(CrashEffectPickup::active, p);
}

TEST_F(CrashEffectTest, AnOwnedCrashEffectRemovesThePickupAndCollectingGrantsTheShownKind)
{
    korvan::PickupManager* manager = Managers();
    korvan::Korvan* rider = MakeRider("Player");
    rider->rider()->LoadSkin(); // binds the body's crash-effect handler
    CrashEffectPickup* p = MakeCrashPickup();
    p->gameObject()->SetActive(true);
    Step();
    // Moves the icon on by a second, so collecting has to grant the kind shown now and not the
    // first one.
    Step(64);
    const auto shown = p->activeType();
    EXPECT_EQ(static_cast<int>(shown), Shown(p));
    manager->Collect(*p, rider->gameObject());
    EXPECT_EQ(rider->rider()->crashEffect, static_cast<int32_t>(shown));

    CrashEffectPickup* later = MakeCrashPickup();
    // The first pickup is out of the way, so the later one can only be removing itself because the
    // rider already owns a crash effect.
    p->gameObject()->SetActive(false);
    later->gameObject()->SetActive(true);
    Step();
    EXPECT_FALSE(later->gameObject()->activeSelf());
}

} // namespace
