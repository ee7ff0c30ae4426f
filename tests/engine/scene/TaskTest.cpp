/*
 * Exercises coroutine tasks that a component starts and owns, stepping the engine frame by frame
 * and checking when a task goes on. A started task runs inside StartTask up to its first wait, and
 * later Step calls resume it once that wait has ended. The coroutines report through references to
 * locals of the test, so those locals must outlive the last resumption. The expected frame counts
 * rest on steps of 1/60 s.
 */
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/Task.h"
#include "engine/base/Time.h"

using namespace engine;

namespace {

class Host : public Component {
};

class TaskTest : public enginetest::EngineFixture {
protected:
    Host* MakeHost(const char* name = "Host") { return GameObject::Create(name)->AddComponent<Host>(); }

    // Steps until the predicate holds; returns the frames it took (-1 if never within the limit).
    template <class Pred>
    int StepUntil(Pred pred, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (pred())
                return i;
        }
        return -1;
    }
};

Task WaitGame(float seconds, bool& done)
{
    co_await WaitSeconds(seconds);
    done = true;
}

Task WaitReal(float seconds, bool& done)
{
    co_await WaitRealSeconds(seconds);
    done = true;
}

TEST_F(TaskTest, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot)
{
    struct Case {
        float timeScale;
        int gameFrames; // frames of 1/60 s until a 1 s game-time wait ends (-1: never)
    };
    for (Case c : {Case{1.0f, 60}, Case{0.5f, 120}, Case{0.0f, -1}}) {
        SCOPED_TRACE(c.timeScale);
        Engine::Init();
        Host* host = MakeHost();
        Time::SetTimeScale(c.timeScale);
        bool gameDone = false;
        bool realDone = false;
        host->StartTask(WaitGame(1.0f, gameDone));
        host->StartTask(WaitReal(1.0f, realDone));
        int frames = 0;
        int realAt = -1;
        int gameAt = -1;
        // The cap of 300 frames ends the case with time scale 0, where the game-time wait does not
        // finish and gameAt keeps its -1. It must stay above 120, the count needed at scale 0.5.
        while (frames < 300 && !(gameDone && realDone)) {
            Step();
            ++frames;
            if (realDone && realAt < 0)
                realAt = frames;
            if (gameDone && gameAt < 0)
                gameAt = frames;
        }
        EXPECT_EQ(realAt, 60);
        EXPECT_EQ(gameAt, c.gameFrames);
    }
}

Task CountFrames(int& counter, int frames)
{
    for (int i = 0; i < frames; ++i) {
        // Counting comes before the wait, so the first count happens in the call that starts the
        // task. With 3 frames the counter reaches 3 after two steps, and the third step only
        // leaves the loop.
        ++counter;
        co_await NextFrame();
    }
}

Task Chain(std::vector<std::string>& log, int& counter)
{
    log.push_back("begin");
    co_await CountFrames(counter, 3); // inline: runs as part of this task
    log.push_back("after inline");
    co_await WaitUntil([&counter] { return counter >= 5; });
    log.push_back("after until");
}

TEST_F(TaskTest, StartedTasksRunToTheirFirstWaitAtOnceAndNestInline)
{
    Host* host = MakeHost();
    std::vector<std::string> log;
    int counter = 0;
    TaskHandle h = host->StartTask(Chain(log, counter));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(counter, 1) << "the inline task ran up to its first wait";
    // These two steps bring the counter from 1 to 3, yet the inline task still sits in its third
    // wait, so the outer one has not gone on.
    Step(2);
    EXPECT_EQ(counter, 3);
    EXPECT_TRUE(h.IsRunning());
    Step();
    EXPECT_EQ(log.back(), "after inline");
    // CountFrames has ended at 3, so nothing else would raise the counter to the 5 that the
    // WaitUntil condition asks for.
    counter = 5;
    Step();
    EXPECT_EQ(log.back(), "after until");
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(host->RunningTaskCount(), 0u);
}

Task AwaitOther(TaskHandle other, bool& resumed)
{
    co_await other;
    resumed = true;
}

Task Forever(int& ticks)
{
    while (true) {
        ++ticks;
        co_await NextFrame();
    }
}

TEST_F(TaskTest, TasksStopWhenTheirOwnerIsDisabledDeactivatedOrDestroyed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*stop)(Host*);
    };
    const Case cases[] = {
        {"disabled", [](Host* h) { h->SetEnabled(false); }},
        {"deactivated", [](Host* h) { h->gameObject()->SetActive(false); }},
        {"parent deactivated",
         [](Host* h) {
             GameObject* parent = GameObject::Create("Parent");
             h->transform()->SetParent(parent->transform());
             parent->SetActive(false);
         }},
        {"destroyed", [](Host* h) { Object::Destroy(h->gameObject()); }},
        {"stopped", [](Host* h) { h->StopAllTasks(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host* host = MakeHost();
        Host* watcher = MakeHost("Watcher");
        int ticks = 0;
        bool resumed = false;
        TaskHandle h = host->StartTask(Forever(ticks));
        // The awaiting task belongs to a second object, so stopping the first host does not stop
        // it as well and it can show that it resumes.
        watcher->StartTask(AwaitOther(h, resumed));
        Step(3);
        // One tick comes from StartTask itself and three from the steps.
        EXPECT_EQ(ticks, 4);
        c.stop(host);
        Step(3);
        EXPECT_TRUE(h.IsDone());
        EXPECT_LE(ticks, 5) << "at most the frame of the stop";
        EXPECT_TRUE(resumed) << "a task awaiting a stopped task goes on";
    }
    // A task is refused on a disabled component.
    Host* off = MakeHost("Off");
    off->SetEnabled(false);
    int ticks = 0;
    EXPECT_TRUE(off->StartTask(Forever(ticks)).IsDone());
    // Forever ticks before its first wait, so a count of 0 shows that the body was not entered at
    // all.
    EXPECT_EQ(ticks, 0);
}

Task DisableSelfThenWait(Host* self, int& after)
{
    self->gameObject()->SetActive(false);
    ++after; // runs on until the next wait
    co_await NextFrame();
    ++after;
}

Task Throws()
{
    // The wait moves the throw out of StartTask and into a later Step, where the engine has to
    // catch and log it.
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(TaskTest, ATaskMayStopItsOwnerAndAFailureIsLogged)
{
    Host* host = MakeHost();
    int after = 0;
    // The task switches off its own owner while StartTask is still running it. It goes on to the
    // first increment, is stopped at NextFrame, and the returned handle is already done.
    TaskHandle h = host->StartTask(DisableSelfThenWait(host, after));
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(h.IsDone());
    Step(2);
    EXPECT_EQ(after, 1);

    Host* other = MakeHost("Other");
    TaskHandle t = other->StartTask(Throws());
    Step(2);
    EXPECT_TRUE(t.IsDone());
    EXPECT_TRUE(ErrorMentions("boom"));
}

Task AwaitOperation(AsyncOperation op, int& resumedAtFrame)
{
    co_await op;
    resumedAtFrame = static_cast<int>(Time::FrameCount());
}

TEST_F(TaskTest, AwaitingAnOperationResumesOnceItIsDone)
{
    Host* host = MakeHost();
    AsyncOperation op = AsyncOperation::Begin();
    int resumed = -1;
    host->StartTask(AwaitOperation(op, resumed));
    Step(3);
    EXPECT_EQ(resumed, -1);
    op.Complete();
    Step();
    // Three steps passed with the operation open, and the step after Complete is the fourth, so
    // the task records frame 4.
    EXPECT_EQ(resumed, 4);

    int immediate = -1;
    // A default-constructed operation counts as finished. No step has run since, so the recorded
    // frame is still 4.
    host->StartTask(AwaitOperation(AsyncOperation(), immediate));
    EXPECT_EQ(immediate, 4) << "a finished operation does not wait";
}

Task EndOfFrameOrder(std::vector<std::string>& log)
{
    co_await EndOfFrame();
    log.push_back("end of frame");
}

class LateLogger : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void LateUpdate() override
    {
        if (log)
            log->push_back("late");
    }
};

TEST_F(TaskTest, EndOfFrameWaitsResumeAfterLateWork)
{
    auto* logger = GameObject::Create("L")->AddComponent<LateLogger>();
    std::vector<std::string> log;
    logger->log = &log;
    Step(); // start it
    // Drops what LateUpdate logged in the starting frame, leaving just the lines of the step under
    // test.
    log.clear();
    logger->StartTask(EndOfFrameOrder(log));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "end of frame"}));
}

Task WaitOnAConditionThatStopsIt(Host* host, bool& resumed)
{
    const std::string owned(40, 'x'); // owned memory, so a freed condition shows
    // The condition holds its own copy of the string, and the waiter is a local of the coroutine.
    // If deactivating the host freed the coroutine at once, the next line would read freed memory.
    // The size is 40, so the result is false and the task has no reason to resume.
    WaitUntil stopsItsOwner([host, owned] {
        host->gameObject()->SetActive(false);
        return owned.size() > 100;
    });
    co_await stopsItsOwner;
    resumed = true;
}

TEST_F(TaskTest, AWaitConditionMayStopItsOwnTask)
{
    Host* host = MakeHost();
    bool resumed = false;
    TaskHandle h = host->StartTask(WaitOnAConditionThatStopsIt(host, resumed));
    Step(2);
    EXPECT_TRUE(h.IsDone());
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(host->gameObject()->activeSelf());
}

} // namespace
