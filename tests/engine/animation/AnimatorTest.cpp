/*
 * Runs the Animator component on a small hierarchy of game objects and checks what reaches the
 * scene: bone transforms, calls to other components, behaviour callbacks and warnings. Time moves
 * in one of two ways. Step() runs engine frames of 1/60 s, which drive an enabled animator, while
 * animator->Update() advances it by hand, mostly with the component disabled so that only those
 * calls count. The fixture builds the objects and the controller afresh for each test, and the
 * callback journal is shared and cleared there.
 */
#include "engine/EngineTestSupport.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorStateBehaviour.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/io/Resources.h"
#include "engine/scene/Templates.h"
#include "engine/base/Time.h"

#include <fstream>

#include <glm/gtc/quaternion.hpp>

using namespace engine;
using json = nlohmann::ordered_json;

namespace {

// Counts the operations animation events call on it.
class Footsteps : public Component {
public:
    // The name registered here is what the "function" field of an animation event is matched with,
    // so it must agree with the clip's "Step".
    static void RegisterFields(ComponentFields<Footsteps>& f) { f.Method("Step", &Footsteps::Step); }
    void Step() { ++steps; }
    int steps = 0;
};

// Journals the state callbacks it gets, with the layer's current state then.
class Journal : public AnimatorStateBehaviour {
public:
    // Receives the JSON entry from the state's "behaviours" list, which is how two journals of the
    // same type get different labels.
    explicit Journal(const json& settings) : label(settings.value("label", std::string("?"))) {}
    void OnStateEnter(Animator& a, const AnimatorStateInfo& s, int layer) override
    {
        Log().push_back(label + " enter " + s.name + " (now " + a.GetCurrentStateInfo(layer).name + ")");
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s, int layer) override
    {
        Log().push_back(label + " exit " + s.name + " (now " + a.GetCurrentStateInfo(layer).name + ")");
    }
    // One log for all instances, so the order of callbacks between different states can be seen.
    // It outlives a single test, which is why SetUp clears it.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    std::string label;
};

// The two clips drive different things on purpose: Idle moves the pelvis from y = 1 to y = 2 and
// leaves its rotation and the foot alone, while Walk turns the pelvis by 90 degrees and places the
// foot. Switching between them shows what happens to values the new state does not set. No
// component offers "Nobody", so that event goes unheard.
json Controller()
{
    return json::parse(R"({
      "name": "Walker",
      "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 1}],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [
        {"name": "Idle", "behaviours": [{"type": "TestJournal", "label": "idle"}],
         "clip": {"name": "IdleClip", "length": 1, "loop": true,
                  "bones": {"Pelvis": {"times": [0, 1], "position": [[0, 1, 0], [0, 2, 0]]}}},
         "transitions": [{"to": "Walk", "conditions": [{"parameter": "Go"}]}]},
        {"name": "Walk", "behaviours": [{"type": "TestJournal", "label": "walk"}], "speedParameter": "Speed",
         "clip": {"name": "WalkClip", "length": 1, "loop": true,
                  "bones": {"Pelvis": {"times": [0, 1], "rotation": [[0, 0, 0], [0, 90, 0]]},
                            "FootLeft": {"times": [0], "position": [[0, 0, 0.5]]}},
                  "events": [{"time": 0.5, "function": "Step"}, {"time": 0.9, "function": "Nobody"}]}}
      ]}]})");
}

class AnimatorTest : public enginetest::EngineFixture {
protected:
    // The order matters: the behaviour type is registered before the controller that names it is
    // read and set, and the bones exist, under the names the clips use, before the animator gets
    // its controller. The foot has a rest position other than zero, while the pelvis rests at the
    // origin.
    void SetUp() override
    {
        EngineFixture::SetUp();
        AnimatorStateBehaviour::Register<Journal>("TestJournal");
        Journal::Log().clear();
        std::string error;
        controller = AnimatorController::FromJson(Controller(), &error);
        ASSERT_TRUE(controller) << error;
        root = GameObject::Create("Walker");
        pelvis = GameObject::Create("Pelvis", root->transform())->transform();
        foot = GameObject::Create("FootLeft", pelvis)->transform();
        foot->SetLocalPosition({0.1f, -0.9f, 0.0f});
        feet = root->AddComponent<Footsteps>();
        animator = root->AddComponent<Animator>();
        animator->SetController(controller);
    }

    std::shared_ptr<AnimatorController> controller;
    GameObject* root = nullptr;
    Transform* pelvis = nullptr;
    Transform* foot = nullptr;
    Footsteps* feet = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, PosesTheBonesEveryFrameWhileEnabled)
{
    Step(); // the first frame enters Idle at time 0 and advances 1/60 s
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_NEAR(pelvis->localPosition().y, 1.0f + 1.0f / 60.0f, 1e-4f);
    // Together with the first frame this makes 30 frames, or 0.5 s, and y = 1.5.
    Step(29);
    EXPECT_NEAR(pelvis->localPosition().y, 1.5f, 1e-4f);

    // Game time stops it; unscaled time does not.
    Time::SetTimeScale(0.0f);
    Step(6);
    EXPECT_NEAR(pelvis->localPosition().y, 1.5f, 1e-4f);
    animator->updateMode = Animator::UpdateMode::UnscaledTime;
    // Six frames of 1/60 s add 0.1 s although the time scale is still 0, which takes y from 1.5 to
    // 1.6.
    Step(6);
    EXPECT_NEAR(pelvis->localPosition().y, 1.6f, 1e-4f);
}

TEST_F(AnimatorTest, ADisabledAnimatorKeepsItsStateAndStepsByHand)
{
    animator->SetEnabled(false);
    Step(10);
    EXPECT_FLOAT_EQ(pelvis->localPosition().y, 0.0f); // never posed
    // An Update by hand works on a disabled component and writes the bones at once: 0.25 s into
    // Idle gives y = 1.25.
    animator->Update(0.25f);
    EXPECT_NEAR(pelvis->localPosition().y, 1.25f, 1e-4f);
    animator->SetTrigger("Go");
    animator->Update(0.0f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Walk"));
    // Bones a state leaves alone go back to their rest placement; bones it
    // animates follow it.
    EXPECT_NEAR(foot->localPosition().z, 0.5f, 1e-5f);
    // Half of Walk's 1 s gives half of its 90 degree turn. Walk has no positions for the pelvis,
    // so y falls back to 0 instead of keeping the value Idle left there.
    animator->Update(0.5f);
    EXPECT_NEAR(glm::degrees(glm::angle(pelvis->localRotation())), 45.0f, 1e-2f);
    EXPECT_NEAR(pelvis->localPosition().y, 0.0f, 1e-5f) << "rest position of the pelvis";
}

TEST_F(AnimatorTest, EventsCallNamedOperationsOnTheObject)
{
    animator->SetEnabled(false);
    animator->SetTrigger(Animator::StringToHash("Go"));
    // The first step enters Idle and also takes the waiting trigger, so Walk stands at 0 and the
    // steps below count from there.
    animator->Update(0.0f);
    animator->Update(0.4f);
    EXPECT_EQ(feet->steps, 0);
    // Goes from 0.4 to 0.6 and so passes the event at 0.5 once.
    animator->Update(0.2f);
    EXPECT_EQ(feet->steps, 1);
    // Runs on to 1.6, past "Nobody" at 0.9 and the second "Step" at 1.5.
    for (int i = 0; i < 10; ++i)
        animator->Update(0.1f);
    EXPECT_EQ(feet->steps, 2);
    // The unheard event is reported once, not every loop.
    int reports = 0;
    for (const auto& w : warnings)
        reports += w.find("\"Nobody\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);

    animator->SetFloat("Speed", 2.0f); // the state's speed parameter doubles the rate: 1.6 -> 2.6
    // 0.5 s at double rate covers 1.0, which passes "Step" once more, at 2.5.
    animator->Update(0.5f);
    EXPECT_EQ(feet->steps, 3);
}

TEST_F(AnimatorTest, StateBehavioursHearEnterAndExit)
{
    Step();
    animator->SetTrigger("Go");
    Step();
    // Walk is entered before Idle is left, and both callbacks already see Walk as the current
    // state.
    EXPECT_EQ(Journal::Log(), (std::vector<std::string>{"idle enter Idle (now Idle)", "walk enter Walk (now Walk)",
                                                        "idle exit Idle (now Walk)"}));
    EXPECT_NE(animator->GetBehaviour<Journal>(), nullptr);

    // Counts through a pointer, because the object itself is handed over in a unique_ptr and the
    // test keeps no hold on it. It needs no registered type name, since it is added directly and
    // not read from JSON.
    struct Counter : AnimatorStateBehaviour {
        int* enters;
        explicit Counter(int* e) : enters(e) {}
        void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++*enters; }
    };
    int enters = 0;
    EXPECT_TRUE(animator->AddStateBehaviour(0, "Idle", std::make_unique<Counter>(&enters)));
    EXPECT_FALSE(animator->AddStateBehaviour(0, "Nowhere", std::make_unique<Counter>(&enters)));
    // Walk is current when the counter is added, so this return to Idle is the one entry it
    // counts.
    animator->Play("Idle", 0, 0.0f);
    Step();
    EXPECT_EQ(enters, 1);
}

TEST_F(AnimatorTest, OverrideControllersSwapClipsByName)
{
    auto overrides = std::make_shared<AnimatorOverrideController>(controller);
    std::shared_ptr<AnimationClip> high = AnimationClip::FromJson(json::parse(
        R"({"name": "High", "length": 1, "loop": true, "bones": {"Pelvis": {"times": [0], "position": [[0, 9, 0]]}}})"));
    overrides->Set("IdleClip", high);
    animator->SetEnabled(false);
    animator->Update(0.5f);
    // Swapping in the override keeps the playback position of 0.5 s. The component then reports
    // both objects: the override, and the base controller beneath it.
    animator->SetController(overrides);
    EXPECT_EQ(animator->overrideController(), overrides);
    EXPECT_EQ(animator->runtimeAnimatorController(), controller);
    // A zero step writes the new clip's pose to the bones without moving time, so the normalised
    // time can still be compared with 0.5.
    animator->Update(0.0f);
    EXPECT_NEAR(pelvis->localPosition().y, 9.0f, 1e-5f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-5f) << "playback kept";
}

TEST_F(AnimatorTest, UnknownBehavioursAreReportedAndSkipped)
{
    auto j = Controller();
    // Only Idle's list is replaced, by a type that was never registered. The controller must still
    // load and play, with a warning in place of the behaviour.
    j["layers"][0]["states"][0]["behaviours"] = json::array({{{"type", "NoSuchBehaviour"}}});
    auto c = AnimatorController::FromJson(j);
    ASSERT_TRUE(c);
    animator->SetController(c);
    bool reported = false;
    for (const auto& w : warnings)
        reported |= w.find("NoSuchBehaviour") != std::string::npos;
    EXPECT_TRUE(reported);
    Step();
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, TemplatesNameTheControllerByPath)
{
    enginetest::TempFolder folder;
    const auto previous = Resources::ContentRoot();
    std::filesystem::create_directories(folder.path() / "Anim");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(folder.path() / "Anim" / "Walker.json") << Controller().dump();
    Resources::SetContentRoot(folder.path());
    // Controllers are cached, so the cache is cleared after the root changes, and again before the
    // old root returns, to keep this folder's controller out of other tests.
    AnimatorController::ClearCache();

    std::string error;
    GameObject* tpl = Templates::FromJson(
        json::parse(R"({"name": "T", "components": [{"type": "Animator", "fields": {"controller": "Anim/Walker"}}]})"),
        "test", &error);
    ASSERT_TRUE(tpl) << error;
    GameObject* copy = Instantiate(tpl);
    auto* a = copy->GetComponent<Animator>();
    ASSERT_TRUE(a && a->hasController());
    EXPECT_EQ(a->runtimeAnimatorController()->resourcePath, "Anim/Walker");
    // Writing the template back gives the path again, not the contents of the controller.
    EXPECT_EQ(Templates::ToJson(*tpl)["components"][0]["fields"]["controller"], "Anim/Walker");

    // A controller that cannot be found makes the whole template fail, and the error names the
    // path that was asked for.
    EXPECT_FALSE(Templates::FromJson(
        json::parse(R"({"components": [{"type": "Animator", "fields": {"controller": "Anim/Missing"}}]})"), "bad",
        &error));
    EXPECT_NE(error.find("Anim/Missing"), std::string::npos);

    AnimatorController::ClearCache();
    Resources::SetContentRoot(previous);
}

} // namespace
