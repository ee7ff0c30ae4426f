/*
 * Drives whole frames through the fixture's Step and checks which callbacks come out and in what
 * order. Recorder components and JournalSystem append to one shared journal, which a test clears
 * before the stretch it wants to judge and reads afterwards. Contacts, pause and quit notices are
 * sent by direct calls rather than by frames, and small components count or list what reaches
 * them. Anything that must be read after the engine has torn its objects down is kept in a local
 * of the test, not in a component.
 */
#include "engine/EngineTestSupport.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Contacts.h"
#include "engine/scene/EngineSystem.h"
#include "engine/io/Prefs.h"
#include "engine/base/Time.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Recorder;

namespace {

class FrameLoopTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The journal is static and outlives a test, so entries left by an earlier one are dropped
        // here.
        Recorder::Journal().clear();
    }
};

class JournalSystem : public EngineSystem {
public:
    // The step length becomes part of the entry, so one string comparison checks both the call and
    // the dt passed to it.
    void OnFixedStep(float dt) override { Recorder::Journal().push_back("system.FixedStep " + std::to_string(dt)); }
    void OnUpdate(float) override { Recorder::Journal().push_back("system.Update"); }
    void OnLateUpdate() override { Recorder::Journal().push_back("system.LateUpdate"); }
};

TEST_F(FrameLoopTest, PhasesRunInOrderWithFixedStepsFromTheAccumulator)
{
    Time::SetFixedDeltaTime(1.0f / 30.0f);
    JournalSystem system;
    Engine::AddSystem(&system);
    AddRecorder(GameObject::Create("A"), "A", true);
    // Adding the recorder to an active object has already journalled its Awake and OnEnable, which
    // must not mix with the frames below.
    Recorder::Journal().clear();

    // 1/60 s frames with a 1/30 s fixed step: a fixed step every second frame.
    int fixedSteps = 0;
    // Six frames of 1/60 s make 0.1 s, which holds three steps of 1/30 s.
    for (int frame = 0; frame < 6; ++frame) {
        Step();
        fixedSteps += static_cast<int>(std::count(Recorder::Journal().begin(), Recorder::Journal().end(), "A.FixedUpdate"));
        Recorder::Journal().clear();
    }
    EXPECT_EQ(fixedSteps, 3);

    // Two frames span one fixed period, so one of them holds a fixed step whichever way the
    // accumulator stands. Both may be in the journal, hence the search for the frame's beginning.
    Step();
    Step();
    // A reference, not a copy: the clear and the four steps further down show through it.
    const std::vector<std::string>& j = Recorder::Journal();
    const std::vector<std::string> expected{"A.FixedUpdate", "system.FixedStep " + std::to_string(1.0f / 30.0f),
                                            "A.Update",      "system.Update",
                                            "A.LateUpdate",  "system.LateUpdate"};
    // The frame that had the fixed step.
    auto first = std::find(j.begin(), j.end(), "A.FixedUpdate");
    ASSERT_NE(first, j.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 6), expected);

    // No fixed steps while the time scale is 0.
    Time::SetTimeScale(0.0f);
    Recorder::Journal().clear();
    Step(4);
    EXPECT_EQ(std::count(j.begin(), j.end(), "A.FixedUpdate"), 0);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f / 60.0f);
    // The system lives on this test's stack, so it must be unregistered before it goes out of
    // scope.
    Engine::RemoveSystem(&system);
}

class Contactee : public Component {
public:
    int enters = 0;
    void OnCollisionEnter(const Collision&) override { ++enters; }
};

TEST_F(FrameLoopTest, ContactsReachDisabledComponentsOfActiveObjectsOnly)
{
    GameObject* go = GameObject::Create("Body");
    auto* on = go->AddComponent<Contactee>();
    auto* off = go->AddComponent<Contactee>();
    off->SetEnabled(false);
    Collision c;
    Contacts::SendCollisionEnter(*go, c);
    EXPECT_EQ(on->enters, 1);
    EXPECT_EQ(off->enters, 1);
    go->SetActive(false);
    Contacts::SendCollisionEnter(*go, c);
    EXPECT_EQ(on->enters, 1);
}

class Lifecycle : public Component {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

TEST_F(FrameLoopTest, PauseAndQuitNoticesReachEnabledComponentsAndSaveTheSettings)
{
    enginetest::TempFolder folder;
    Prefs::SetFilePath(folder.path() / "prefs.json");
    auto* life = GameObject::Create("L")->AddComponent<Lifecycle>();
    auto* sleeping = GameObject::Create("S")->AddComponent<Lifecycle>();
    sleeping->SetEnabled(false);
    Ref<Lifecycle> ref(life);
    // Points into the component itself, so it may be read only until Engine::Quit destroys the
    // object.
    std::vector<std::string>* seen = &life->seen;

    Prefs::SetInt("sound_off", 1);
    Engine::SetApplicationPaused(true);
    Engine::SetApplicationPaused(true); // no second notice
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "prefs.json")) << "going to the background saves";
    Engine::SetApplicationPaused(false);
    EXPECT_EQ(*seen, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_TRUE(sleeping->seen.empty());

    std::vector<std::string> copy;
    // Writes to a vector owned by the test, because the component is gone once Quit returns and
    // its own fields could not be read.
    class Spy : public Component {
    public:
        std::vector<std::string>* out = nullptr;
        void OnApplicationQuit() override { out->push_back("quit"); }
        void OnDestroy() override { out->push_back("destroy"); }
    };
    GameObject::Create("Spy")->AddComponent<Spy>()->out = &copy;
    Prefs::SetInt("sound_off", 0);
    Engine::Quit();
    EXPECT_EQ(copy, (std::vector<std::string>{"quit", "destroy"}));
    EXPECT_FALSE(ref);
    // Reading the file again proves that 0 was written: a missing key would give the default 5,
    // and the earlier save would give 1.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("sound_off", 5), 0) << "quitting saves";
    // Quit destroyed the objects, so the engine is brought up again before the fixture's tear-down
    // runs.
    Engine::Init();
    Prefs::SetFilePath(folder.path() / "unused.json");
}

} // namespace
