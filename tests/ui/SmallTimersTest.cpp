/*
 * Checks components that act on game objects when called by name or after a delay. The event
 * targets are triggered through SendMessage or directly, and their effect is visible at once. The
 * blinking and timed-disable components need frames to pass, so those tests step a known number of
 * frames on either side of a deadline.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "ui/AE_CallEvent.h"
#include "ui/AE_DisableObject.h"
#include "ui/AE_SendMessage.h"
#include "ui/BlinkObject.h"
#include "ui/TimedDisableOnEnable.h"

namespace {

class SmallTimersTest : public enginetest::EngineFixture {};

// Counts calls of its by-name operation "Ping".
class Pinged : public engine::Component {
public:
    // Registration ties the string to the method, which is how a message sent by name finds it.
    static void RegisterFields(engine::ComponentFields<Pinged>& f) { f.Method("Ping", &Pinged::Ping); }
    int pings = 0;
    void Ping() { ++pings; }
};

TEST_F(SmallTimersTest, AnimationEventTargets)
{
    auto* holder = engine::GameObject::Create("holder");
    auto* other = engine::GameObject::Create("other");
    auto* disable = holder->AddComponent<korvan::AE_DisableObject>();
    disable->self = false;
    disable->theObject = other;
    holder->SendMessage("DisableObject"); // what an animation event does
    EXPECT_FALSE(other->activeSelf());
    EXPECT_TRUE(holder->activeSelf());
    // The flag picks the target: with self set, the component's own object is switched off and
    // theObject is not used.
    disable->self = true;
    disable->DisableObject();
    EXPECT_FALSE(holder->activeSelf());

    auto* target = engine::GameObject::Create("target");
    auto* pinged = target->AddComponent<Pinged>();
    auto* send = engine::GameObject::Create("sender")->AddComponent<korvan::AE_SendMessage>();
    send->reciever = target;
    send->message = "Ping";
    send->Send();
    send->Send();
    EXPECT_EQ(pinged->pings, 2);

    auto* call = engine::GameObject::Create("caller")->AddComponent<korvan::AE_CallEvent>();
    int called = 0;
    call->onCalled.Subscribe([&] { ++called; });
    call->gameObject()->SendMessage("CallEvent");
    EXPECT_EQ(called, 1);
}

TEST_F(SmallTimersTest, BlinkObjectDeactivatesFirstThenTogglesAtItsRate)
{
    auto* blinked = engine::GameObject::Create("blinked");
    // The blinking component sits on a separate object, so it keeps running while the blinked one
    // is inactive.
    auto* blink = engine::GameObject::Create("blinker")->AddComponent<korvan::BlinkObject>();
    blink->objectToBlink = blinked;
    blink->rate = 0.1f; // 6 frames at 60 per second
    Step(2);
    EXPECT_FALSE(blinked->activeSelf());
    Step(6);
    EXPECT_TRUE(blinked->activeSelf());
    Step(6);
    EXPECT_FALSE(blinked->activeSelf());
}

TEST_F(SmallTimersTest, TimedDisableIsReArmedByEachEnable)
{
    auto* go = engine::GameObject::Create("timed");
    auto* timed = go->AddComponent<korvan::TimedDisableOnEnable>();
    timed->delay = 2.0f;
    timed->OnEnable(); // re-read the delay set after creation
    // Half of the 2 s delay, or 60 of its 120 frames, passes before the object is switched off.
    Step(60);
    go->SetActive(false);
    Step(1);
    go->SetActive(true);
    // By the end of this step 151 frames have passed since the first enable, but only 90 since the
    // second.
    Step(90); // 1.5 s: past the first deadline, inside the new one
    EXPECT_TRUE(go->activeSelf());
    // That makes 130 frames since the second enable, past its 120.
    Step(40);
    EXPECT_FALSE(go->activeSelf());
}

} // namespace
