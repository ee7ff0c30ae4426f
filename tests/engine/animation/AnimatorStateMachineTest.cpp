/*
 * Builds controllers from JSON, gives them to a bare AnimatorStateMachine with no scene around it,
 * and checks the states, notices and poses that come out. A test sets parameters or triggers,
 * calls Update to move time on, and then reads the state info, the recorded log or an evaluated
 * pose. The first Update enters the default state, so tests usually take one step before they
 * start measuring. Update(0.0f) recurs as a tool: it enters states and takes transitions without
 * moving playback, which keeps the expected times exact. Several tests share one three-state
 * controller, so a change to its lengths, event time or state order shifts their numbers.
 */
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorOverrideController.h"
#include "engine/animation/AnimatorStateMachine.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::AnimationClip;
using engine::AnimatorController;
using engine::AnimatorOverrideController;
using engine::AnimatorStateInfo;
using engine::AnimatorStateMachine;
using engine::AnimPose;
using json = nlohmann::ordered_json;

namespace {

// The machine addresses parameters and states by the same kind of hash, so this serves SetTrigger
// and SetFloat as well as Play.
int32_t H(const char* s) { return AnimatorController::Hash(s); }

// A clip moving the bone "Pelvis" from x = from to x = to over its length.
json Clip(const std::string& name, float length, bool loop, float from, float to, json events = json::array())
{
    // One key sits at time 0 and one at the full length, with a straight line between them. A clip
    // of 0.5 s running from 0 to 10 therefore has x = 5 at 0.25 s, and the pose checks read
    // playback time back from x.
    return json{{"name", name},
                {"length", length},
                {"loop", loop},
                {"bones", {{"Pelvis", {{"times", {0.0f, length}}, {"position", {{from, 0, 0}, {to, 0, 0}}}}}}},
                {"events", std::move(events)}};
}

// An EXPECT is used because gtest's ASSERT macros need a function returning void. When the JSON is
// refused, the parser's message is printed and the caller receives a null pointer.
std::shared_ptr<const AnimatorController> Make(const json& j)
{
    std::string error;
    auto c = AnimatorController::FromJson(j, &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Records the notices, with the layer's current state at the moment of each exit.
class Recorder : public AnimatorStateMachine::Listener {
public:
    // Keeps a reference to the machine and registers itself as its listener, so the machine has to
    // be declared first and stay alive while the recorder is in use.
    explicit Recorder(AnimatorStateMachine& m) : machine(m) { m.SetListener(this); }
    void OnStateEnter(const AnimatorStateInfo& s) override { log.push_back("enter " + s.name); }
    void OnStateExit(const AnimatorStateInfo& s) override
    {
        // The machine is asked during the callback itself, so the text shows whether the layer had
        // already switched when the old state was told to leave.
        log.push_back("exit " + s.name + " (now " + machine.GetCurrentStateInfo(s.layer).name + ")");
    }
    void OnAnimationEvent(const engine::AnimationEvent& e, const AnimatorStateInfo& s) override
    {
        log.push_back("event " + e.functionName + " in " + s.name);
    }
    // Empties the log while returning it, so each call yields only the notices since the last one.
    // Tests also call it just to drop the notices of their setup steps.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    AnimatorStateMachine& machine;
    std::vector<std::string> log;
};

// Skate loops over 1 s and plays at the rate of "Speed"; its x equals its time, and an event sits
// at 0.25 s. Jump lasts 0.5 s, does not loop, and blends back over 0.2 s once its end is reached.
// Fall holds x at 5 and returns to Skate while "Grounded" is true, which is the default. Jump must
// stay second in the list, because the override test picks it by index 1.
json SkateController()
{
    return json{
        {"name", "Test"},
        {"parameters",
         {{{"name", "Jump"}, {"type", "trigger"}},
          {{"name", "Speed"}, {"type", "float"}, {"default", 1.0}},
          {{"name", "Unground"}, {"type", "int"}},
          {{"name", "Grounded"}, {"type", "bool"}, {"default", true}},
          {{"name", "Reset"}, {"type", "trigger"}}}},
        {"layers",
         {{{"name", "Base"},
           {"defaultState", "Skate"},
           {"states",
            {{{"name", "Skate"},
              {"clip", Clip("SkateClip", 1.0f, true, 0, 1, json::array({{{"time", 0.25}, {"function", "Push"}}}))},
              {"speedParameter", "Speed"},
              {"transitions",
               {{{"to", "Jump"}, {"conditions", {{{"parameter", "Jump"}, {"mode", "If"}}}}},
                {{"to", "Fall"},
                 {"conditions", {{{"parameter", "Unground"}, {"mode", "Equals"}, {"threshold", -1}}}}}}}},
             {{"name", "Jump"},
              {"clip", Clip("JumpClip", 0.5f, false, 0, 10)},
              {"transitions",
               {{{"to", "Skate"}, {"hasExitTime", true}, {"exitTime", 1.0}, {"duration", 0.2}}}}},
             {{"name", "Fall"},
              {"clip", Clip("FallClip", 1.0f, true, 5, 5)},
              {"transitions", {{{"to", "Skate"}, {"conditions", {{{"parameter", "Grounded"}, {"mode", "If"}}}}}}}}}},
           {"anyStateTransitions",
            {{{"to", "Skate"}, {"conditions", {{{"parameter", "Reset"}, {"mode", "If"}}}}}}}}}}};
}

// SetController alone makes Skate readable as the current state, but the enter notice waits for
// the first Update, even one of zero length.
TEST(AnimatorStateMachineTest, EntersTheDefaultStateOnTheFirstStep)
{
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(Make(SkateController()));
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
    m.Update(0.0f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"enter Skate"}));
    EXPECT_FLOAT_EQ(m.GetCurrentStateInfo(0).normalizedTime, 0.0f);
}

// Playback in Skate stays below 0.25 s until Jump takes over, so the Push event cannot slip into
// the expected log.
TEST(AnimatorStateMachineTest, TriggersStartTransitionsAndAreConsumed)
{
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(Make(SkateController()));
    m.Update(0.1f);
    r.Take();
    EXPECT_TRUE(m.SetTrigger(H("Jump")));
    // A trigger can be read like a bool: true while it is pending, false once a transition has
    // used it up.
    EXPECT_TRUE(m.GetBool(H("Jump")));
    m.Update(0.1f);
    // A zero-length transition: the new state is current when the old one is left.
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"enter Jump", "exit Skate (now Jump)"}));
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Jump"));
    EXPECT_FALSE(m.GetBool(H("Jump")));

    // An unused trigger waits until a transition takes it.
    m.SetTrigger(H("Jump"));
    // Jump is current now, and its one transition waits for the exit time rather than for this
    // trigger. Jump has not reached 0.5 s yet, so nothing takes the trigger and it stays set.
    m.Update(0.1f);
    EXPECT_TRUE(m.GetBool(H("Jump")));
    EXPECT_FALSE(m.SetTrigger(H("Missing")));
    EXPECT_FALSE(m.SetFloat(H("Jump"), 1.0f)); // wrong type
}

TEST(AnimatorStateMachineTest, ConditionsOnIntsAndBools)
{
    AnimatorStateMachine m;
    m.SetController(Make(SkateController()));
    m.Update(0.1f);
    // The condition is Equals with -1, so 1 must leave the machine in Skate.
    m.SetInteger(H("Unground"), 1);
    m.Update(0.1f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
    m.SetInteger(H("Unground"), -1);
    // Grounded starts out true and is Fall's condition for leaving, so it must be cleared or Fall
    // would hand back to Skate.
    m.SetBool(H("Grounded"), false);
    m.Update(0.1f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Fall"));
    m.Update(0.1f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Fall"));
    m.SetBool(H("Grounded"), true);
    // Skate's own condition has to stop holding too. With Unground still at -1, Skate could lead
    // to Fall again.
    m.SetInteger(H("Unground"), 0);
    m.Update(0.1f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
}

TEST(AnimatorStateMachineTest, ExitTimeThenABlendBackWithExitAfterTheBlend)
{
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(Make(SkateController()));
    m.Update(0.0f);
    m.SetTrigger(H("Jump"));
    // The zero step moves the machine into Jump at time 0, so the steps below count from Jump's
    // start.
    m.Update(0.0f);
    r.Take();
    // 0.45 s of 0.5 s is a normalised time of 0.9, short of the exit time of 1.0.
    m.Update(0.45f); // Jump lasts 0.5 s
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Jump"));
    EXPECT_FALSE(m.IsInTransition(0));
    // Jump's time reaches 0.55 s. During the blend Jump remains the current state and Skate is the
    // next one. Skate's enter notice comes now, while Jump's exit notice is held back until the
    // blend is over.
    m.Update(0.1f); // passes its end: the blend to Skate begins
    EXPECT_TRUE(m.IsInTransition(0));
    EXPECT_TRUE(m.GetNextStateInfo(0).IsName("Skate"));
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"enter Skate"}));

    // Halfway through the 0.2 s blend the pose lies between Jump's end (x = 10)
    // and Skate's start, which has advanced 0.1 s (x = 0.1).
    m.Update(0.1f);
    AnimPose rest, pose;
    m.EvaluatePose(rest, pose);
    const int pelvis = m.FindBone("Pelvis");
    ASSERT_GE(pelvis, 0);
    EXPECT_NEAR(pose.positions[static_cast<size_t>(pelvis)].x, 0.5f * 10.0f + 0.5f * 0.1f, 1e-4f);

    // The second 0.1 s completes the 0.2 s blend, so Skate becomes current and only then is Jump
    // told to leave.
    m.Update(0.1f);
    EXPECT_FALSE(m.IsInTransition(0));
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
    auto log = r.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "exit Jump (now Skate)"), log.end());
}

TEST(AnimatorStateMachineTest, AnExitTimePassedDuringTheBlendInStillLeaves)
{
    // Landing lasts 0.2 s but is blended in over 0.3 s: its end passes before
    // it becomes the current state, and it must still hand over to Skate.
    auto c = Make(json{
        {"parameters", {{{"name", "Land"}, {"type", "trigger"}}}},
        {"layers",
         {{{"defaultState", "Air"},
           {"states",
            {{{"name", "Air"},
              {"clip", Clip("AirClip", 1.0f, true, 0, 0)},
              {"transitions", {{{"to", "Land"}, {"duration", 0.3}, {"conditions", {{{"parameter", "Land"}}}}}}}},
             {{"name", "Land"},
              {"clip", Clip("LandClip", 0.2f, false, 0, 1)},
              {"transitions", {{{"to", "Skate"}, {"hasExitTime", true}, {"exitTime", 1.0}}}}},
             {{"name", "Skate"}, {"clip", Clip("SkateClip", 1.0f, true, 0, 0)}}}}}}}});
    // The first zero step enters Air and the second starts the blend. Land is then the next state,
    // not yet the current one.
    AnimatorStateMachine m;
    m.SetController(c);
    m.Update(0.0f);
    m.SetTrigger(H("Land"));
    m.Update(0.0f);
    ASSERT_TRUE(m.GetNextStateInfo(0).IsName("Land"));
    // Land reaches its end at 0.2 s, when the blend is two thirds done, and the blend ends at 0.3
    // s. The fourth step leaves room for the move to Skate, which has no duration of its own.
    for (int i = 0; i < 4; ++i)
        m.Update(0.1f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
}

TEST(AnimatorStateMachineTest, EventsFireOncePerPassIncludingTheStart)
{
    // No defaultState is named here, and the layer starts in its only state.
    auto c = Make(json{{"parameters", json::array()},
                       {"layers",
                        {{{"states",
                           {{{"name", "Loop"},
                             {"clip", Clip("L", 1.0f, true, 0, 1,
                                           json::array({{{"time", 0.0}, {"function", "Start"}},
                                                        {{"time", 0.5}, {"function", "Half"}}}))}}}}}}}});
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(c);
    // An event at time 0 fires on entry, even though the step has no length.
    m.Update(0.0f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"enter Loop", "event Start in Loop"}));
    // These steps reach 0.4 s, between the two events, so nothing may fire.
    for (int i = 0; i < 4; ++i)
        m.Update(0.1f);
    EXPECT_TRUE(r.Take().empty());
    m.Update(0.1f); // reaches 0.5
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"event Half in Loop"}));
    // The step starts exactly at 0.5, where Half has just fired, and must not fire it again. A
    // step thus covers the times after its start up to and including its end.
    m.Update(0.6f); // wraps past 1.0 (the next Start) to 1.1
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"event Start in Loop"}));
    // The events passed lie at 1.5, 2.0, 2.5 and 3.0, which gives Half, Start, Half, Start.
    m.Update(2.0f); // 1.1 -> 3.1: two more of each, in time order
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"event Half in Loop", "event Start in Loop", "event Half in Loop",
                                                  "event Start in Loop"}));
}

// One step of 0.5 s and five steps of 0.1 s must arrive at the same time, within float rounding.
TEST(AnimatorStateMachineTest, ManualStepsAddUpAndSpeedScalesThem)
{
    AnimatorStateMachine a, b;
    a.SetController(Make(SkateController()));
    b.SetController(Make(SkateController()));
    a.Update(0.5f);
    for (int i = 0; i < 5; ++i)
        b.Update(0.1f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, b.GetCurrentStateInfo(0).normalizedTime, 1e-5f);

    // The machine's speed scales the step: 0.1 s at rate 2 adds 0.2 to the 0.5 reached so far.
    a.speed = 2.0f;
    a.Update(0.1f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.7f, 1e-5f);
    // The two rates multiply: 0.1 s x 2 x 0.5 adds 0.1, from 0.7 to 0.8. The state info reports
    // only the state's own 0.5, without the machine's factor of 2.
    a.SetFloat(H("Speed"), 0.5f); // the state's speed parameter
    a.Update(0.1f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).speed, 0.5f);
}

TEST(AnimatorStateMachineTest, PlayJumpsToAStateAtANormalisedTime)
{
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(Make(SkateController()));
    m.Update(0.1f);
    r.Take();
    m.SetBool(H("Grounded"), false); // else Fall would hand straight back to Skate
    // Play reports whether the state exists. An unknown name returns false and leaves the jump to
    // Fall in force, as the checks after the next step show.
    EXPECT_TRUE(m.Play(H("Fall"), 0, 0.5f));
    EXPECT_FALSE(m.Play(H("Nowhere")));
    m.Update(0.0f);
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Fall"));
    EXPECT_FLOAT_EQ(m.GetCurrentStateInfo(0).normalizedTime, 0.5f);
    auto log = r.Take();
    // Stops the test here if notices are missing, because the next two lines index into the log.
    // The order matches a zero-length transition: the new state is entered before the old one is
    // left.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "enter Fall");
    EXPECT_EQ(log[1], "exit Skate (now Fall)");

    // Without a time, playing the current state again leaves it alone.
    m.Play(H("Fall"));
    m.Update(0.0f);
    EXPECT_FLOAT_EQ(m.GetCurrentStateInfo(0).normalizedTime, 0.5f);
}

TEST(AnimatorStateMachineTest, AnyStateTransitionsSkipTheirOwnState)
{
    AnimatorStateMachine m;
    Recorder r(m);
    m.SetController(Make(SkateController()));
    // Goes past Skate's event at 0.25 s, so that the next step, from 0.3 to 0.4, leaves the log
    // empty unless Reset wrongly restarts Skate.
    m.Update(0.3f);
    r.Take();
    m.SetTrigger(H("Reset")); // already in Skate: not taken
    m.Update(0.1f);
    EXPECT_TRUE(r.Take().empty());
    // A trigger whose transition was skipped is not used up. It stays pending and takes effect
    // below, as soon as another state is current.
    EXPECT_TRUE(m.GetBool(H("Reset")));
    m.SetTrigger(H("Jump"));
    m.Update(0.0f); // any-state transitions come first, but Reset leads to Skate, the current state
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Jump"));
    m.Update(0.1f); // now Reset takes Jump back to Skate
    EXPECT_TRUE(m.GetCurrentStateInfo(0).IsName("Skate"));
    EXPECT_FALSE(m.GetBool(H("Reset")));
}

TEST(AnimatorStateMachineTest, OverridesReplaceClipsByNameAndKeepParameters)
{
    auto base = Make(SkateController());
    AnimatorStateMachine m;
    m.SetController(base);
    m.SetFloat(H("Speed"), 0.5f);
    // 0.5 s at a state speed of 0.5 brings Skate to 0.25 s, hence x = 0.25. Pelvis is the only
    // bone in these clips, so it has index 0.
    m.Update(0.5f);
    AnimPose rest, pose;
    m.EvaluatePose(rest, pose);
    EXPECT_NEAR(pose.positions[0].x, 0.25f, 1e-5f);

    auto overrides = std::make_shared<AnimatorOverrideController>(base);
    std::shared_ptr<AnimationClip> replacement = AnimationClip::FromJson(Clip("Other", 1.0f, true, 100, 200));
    overrides->Set("SkateClip", replacement);
    // No Update follows the swap, so the next pose shows that time and parameters carried over. At
    // 0.25 of the way from 100 to 200 the replacement gives x = 125.
    m.SetOverrideController(overrides);
    EXPECT_FLOAT_EQ(m.GetFloat(H("Speed")), 0.5f);
    m.EvaluatePose(rest, pose);
    EXPECT_NEAR(pose.positions[0].x, 125.0f, 1e-3f);
    EXPECT_EQ(overrides->Get("SkateClip"), replacement);
    // Jump's clip has no replacement, so Resolve hands back the very same clip.
    EXPECT_EQ(overrides->Resolve(base->layers[0].states[1].motions[0].clip), base->layers[0].states[1].motions[0].clip);
}

TEST(AnimatorStateMachineTest, BlendsAlongAParameterAndAcrossMaskedLayers)
{
    // Turns an angle about the z axis into a quaternion, written in the order x, y, z, w.
    auto rot = [](float degrees) {
        glm::quat q = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
        return json{q.x, q.y, q.z, q.w};
    };
    // A clip with a single key holds its pose at all times, so the results depend on the parameter
    // and the weights alone. The same number goes into the pelvis' x and the head's y, so both
    // bones can be checked against one value.
    auto pose = [&](const char* name, float x, float degrees) {
        return json{{"name", name},
                    {"length", 1.0},
                    {"loop", true},
                    {"bones",
                     {{"Pelvis", {{"times", {0}}, {"position", {{x, 0, 0}}}, {"rotation", {rot(degrees)}}}},
                      {"Head", {{"times", {0}}, {"position", {{0, x, 0}}}}}}}};
    };
    // The motions are listed with thresholds 5, -5 and 0 on purpose: the blend must work although
    // they are not in ascending order. The upper layer's clip moves the pelvis as well, which its
    // mask has to hold back.
    auto c = Make(json{
        {"parameters", {{{"name", "Lean"}, {"type", "float"}}}},
        {"layers",
         {{{"states",
            {{{"name", "Lean"},
              {"blend",
               {{"parameter", "Lean"},
                {"motions",
                 {{{"clip", pose("Right", 5, 90)}, {"threshold", 5}},
                  {{"clip", pose("Left", -5, -90)}, {"threshold", -5}},
                  {{"clip", pose("Mid", 0, 0)}, {"threshold", 0}}}}}}}}}},
          {{"name", "Upper"},
           {"weight", 0.5},
           {"mask", {"Head"}},
           {"states", {{{"name", "Look"}, {"clip", pose("Look", 8, 0)}}}}}}}});
    AnimatorStateMachine m;
    m.SetController(c);
    // 2.5 lies halfway between Mid at 0 and Right at 5, so the pelvis gets x = 2.5 and half of the
    // 90 degree turn, 45.
    m.SetFloat(H("Lean"), 2.5f);
    m.Update(0.0f);
    AnimPose rest, out;
    m.EvaluatePose(rest, out);
    const auto pelvis = static_cast<size_t>(m.FindBone("Pelvis"));
    const auto head = static_cast<size_t>(m.FindBone("Head"));
    EXPECT_NEAR(out.positions[pelvis].x, 2.5f, 1e-4f);
    EXPECT_NEAR(glm::degrees(glm::angle(out.rotations[pelvis])), 45.0f, 1e-2f);
    // The masked upper layer moves the head halfway to its pose; the pelvis stays the base layer's.
    EXPECT_NEAR(out.positions[head].y, 0.5f * 2.5f + 0.5f * 8.0f, 1e-4f);

    // A value below the lowest threshold is held at that motion, so -9 gives Left's x of -5 and
    // nothing beyond it. The pose follows the parameter without another Update.
    m.SetFloat(H("Lean"), -9.0f);
    m.EvaluatePose(rest, out);
    EXPECT_NEAR(out.positions[pelvis].x, -5.0f, 1e-4f);
}

TEST(AnimatorStateMachineTest, AHigherLayerBlendsInFromTheLayersBelow)
{
    auto head = [](const char* name, float y) {
        return json{{"name", name}, {"length", 1}, {"loop", true},
                    {"bones", {{"Head", {{"times", {0}}, {"position", {{0, y, 0}}}}}}}};
    };
    // The state "None" has no clip, so while it is current the upper layer adds nothing and the
    // head keeps the base layer's y = 3.
    json j = json::parse(R"({"parameters": [{"name": "Raise", "type": "bool"}],
        "layers": [{"states": [{"name": "Base"}]},
                   {"name": "Upper", "weight": 1, "states": [
                       {"name": "None", "transitions": [{"to": "Raise", "duration": 1.0,
                                                         "conditions": [{"parameter": "Raise"}]}]},
                       {"name": "Raise"}]}]})");
    j["layers"][0]["states"][0]["clip"] = head("BaseHead", 3);
    j["layers"][1]["states"][1]["clip"] = head("Raised", 10);
    auto c = Make(j);
    AnimatorStateMachine m;
    m.SetController(c);
    m.Update(0.0f);
    AnimPose rest, out;
    m.EvaluatePose(rest, out);
    const auto bone = static_cast<size_t>(m.FindBone("Head"));
    EXPECT_FLOAT_EQ(out.positions[bone].y, 3.0f);
    m.SetBool(H("Raise"), true);
    // The zero step starts the 1 s transition with no progress. The next 0.5 s brings it halfway:
    // 0.5 x 3 + 0.5 x 10 = 6.5, whereas a start from y = 0 would give 5.
    m.Update(0.0f);
    m.Update(0.5f);
    m.EvaluatePose(rest, out);
    EXPECT_NEAR(out.positions[bone].y, 6.5f, 1e-4f) << "from the base layer's head, not from the rest pose";
}

TEST(AnimatorStateMachineTest, RefusesBrokenControllers)
{
    const json clip = Clip("C", 1, true, 0, 0);
    // Wraps the states in a controller with one bool, "B", and one float, "F", so that a case
    // needs to spell out only the part it breaks.
    auto layer = [&](json states, json any = json::array()) {
        return json{{"parameters", {{{"name", "B"}, {"type", "bool"}}, {{"name", "F"}, {"type", "float"}}}},
                    {"layers", {{{"states", std::move(states)}, {"anyStateTransitions", std::move(any)}}}}};
    };
    // Besides missing names, these cover rules between fields: "If" does not fit a float, a
    // transition needs a condition or an exit time, a transition from any state may not have an
    // exit time, and key times may not run backwards, as [1, 0] does.
    const std::vector<std::pair<const char*, json>> cases = {
        {"no layers", json{{"layers", json::array()}}},
        {"unknown parameter",
         layer({{{"name", "A"}, {"clip", clip}, {"transitions", {{{"to", "A"}, {"conditions", {{{"parameter", "X"}}}}}}}}})},
        {"unknown state",
         layer({{{"name", "A"}, {"clip", clip}, {"transitions", {{{"to", "Z"}, {"hasExitTime", true}}}}}})},
        {"mode does not suit type",
         layer({{{"name", "A"},
                 {"clip", clip},
                 {"transitions", {{{"to", "A"}, {"conditions", {{{"parameter", "F"}, {"mode", "If"}}}}}}}}})},
        {"transition without condition or exit time",
         layer({{{"name", "A"}, {"clip", clip}, {"transitions", {{{"to", "A"}}}}}})},
        {"duplicate state", layer({{{"name", "A"}, {"clip", clip}}, {{"name", "A"}, {"clip", clip}}})},
        {"missing clip resource", layer({{{"name", "A"}, {"clip", "No/Such/Clip"}}})},
        {"bad clip", layer(json::parse(R"([{"name": "A", "clip": {"bones": {"P": {"times": [1, 0]}}}}])"))},
        {"any-state exit time", layer({{{"name", "A"}, {"clip", clip}}}, {{{"to", "A"}, {"hasExitTime", true}}})},
    };
    for (const auto& [what, j] : cases) {
        // A fresh string for each case, so that a message left by an earlier one cannot satisfy
        // the check.
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(j, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

// The hash is a signed 32-bit number, so a checksum of 2^31 or more comes out negative: "Speed"
// has 3471299058, which reads as -823668238. Anything that stores these numbers depends on them
// staying the same.
TEST(AnimatorStateMachineTest, HashesAreCrc32OfTheName)
{
    EXPECT_EQ(AnimatorController::Hash("Lean"), 1752573931);
    EXPECT_EQ(AnimatorController::Hash("Speed"), -823668238);
    EXPECT_EQ(AnimatorController::Hash("Jump"), 125937960);
}

} // namespace
