/*
 * Checks how work done on pool threads comes back to the main thread. A worker posts a callback,
 * the callback waits in a queue, and a later Step() runs it after the late hooks of that frame.
 * The tests move a job to its end with ThreadPool::WaitIdle(), then look before and after a Step()
 * to see in which frame the result arrives. Resource reads take the same path, so their handles
 * report done after a frame and not when the read ends. The content root is shared state, so tests
 * that change it set it back at the end.
 */
#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "engine/scene/AsyncResources.h"
#include "engine/base/MainThread.h"
#include "engine/io/Resources.h"
#include "engine/base/ThreadPool.h"

using namespace engine;

namespace {

class ThreadHandOffTest : public enginetest::EngineFixture {
};

TEST_F(ThreadHandOffTest, PostedCallbacksRunOnTheMainThreadInOrderAtTheirPointOfTheFrame)
{
    class Late : public Component {
    public:
        std::vector<std::string>* log = nullptr;
        void LateUpdate() override { log->push_back("late"); }
    };
    std::vector<std::string> log;
    auto* late = GameObject::Create("L")->AddComponent<Late>();
    late->log = &log;
    // Lets the new component run a frame first; the entries it logs are then cleared so the counts
    // below start from zero.
    Step();
    log.clear();

    std::atomic<int> ran{0};
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop variable is gone by the time a worker
        // runs. The log needs no lock: workers just post, and the pushes happen on the main
        // thread.
        ThreadPool::Run([&log, &ran, i] {
            EXPECT_FALSE(MainThread::IsMainThread());
            MainThread::Post([&log, i] {
                EXPECT_TRUE(MainThread::IsMainThread());
                log.push_back("cb" + std::to_string(i));
            });
            ++ran;
        });
    }
    // Without this wait a slow worker could post after the Step below, and the count of 9 would
    // depend on timing.
    ThreadPool::WaitIdle();
    EXPECT_EQ(ran.load(), 8);
    EXPECT_EQ(log.size(), 0u) << "nothing runs off the frame";
    Step();
    // One "late" entry and eight callbacks.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log.front(), "late") << "callbacks run after the late hooks";
    std::vector<std::string> callbacks(log.begin() + 1, log.end());
    // Workers may post in any order, so the names are sorted before the first is compared.
    std::sort(callbacks.begin(), callbacks.end());
    EXPECT_EQ(callbacks.front(), "cb0");

    // A callback posted by a callback waits for the next frame.
    log.clear();
    MainThread::Post([&log] {
        log.push_back("outer");
        MainThread::Post([&log] { log.push_back("inner"); });
    });
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "outer"}));
    Step();
    EXPECT_EQ(log.back(), "inner");
}

TEST_F(ThreadHandOffTest, BackgroundResourceLoadsCompleteOnTheMainThread)
{
    enginetest::TempFolder content;
    std::ofstream(content.path() / "ResourceRoot.txt") << "Korvan";
    std::ofstream(content.path() / "data.json") << R"({"a": 1})";
    // Changes the root for the whole process, so the last line of the test puts the usual one
    // back.
    Resources::SetContentRoot(content.path());

    auto text = AsyncResources::LoadTextAsync("ResourceRoot");
    auto json = AsyncResources::LoadJsonAsync("data");
    auto missing = AsyncResources::LoadBytesAsync("nothing");
    std::filesystem::create_directories(content.path() / "Palettes" / "Nested");
    std::ofstream(content.path() / "Palettes" / "Warm.json") << "[1]";
    std::ofstream(content.path() / "Palettes" / "Cold.json") << "[2]";
    std::ofstream(content.path() / "Palettes" / "Nested" / "Deep.json") << "[3]";
    auto folder = AsyncResources::LoadFolderAsync("Palettes");
    auto noFolder = AsyncResources::LoadFolderAsync("Nowhere");
    ThreadPool::WaitIdle();
    // The pool is idle, so the read has ended, yet the handle still says no until a frame hands
    // the result over.
    EXPECT_FALSE(text.isDone()) << "the result is handed back in a frame";
    Step();
    ASSERT_TRUE(text.isDone() && json.isDone() && missing.isDone());
    EXPECT_EQ(text.result().value_or(""), "Korvan");
    ASSERT_TRUE(json.result().has_value());
    EXPECT_EQ((*json.result())["a"], 1);
    EXPECT_FALSE(missing.result().has_value());
    ASSERT_TRUE(folder.isDone() && noFolder.isDone());
    ASSERT_EQ(folder.result().size(), 2u) << "the folder's own files, not those below it";
    // Cold comes first although Warm was written first: the result is in path order, with the
    // extension dropped.
    EXPECT_EQ(folder.result()[0].path, "Palettes/Cold");
    EXPECT_EQ(std::string(folder.result()[0].bytes.begin(), folder.result()[0].bytes.end()), "[2]");
    EXPECT_EQ(folder.result()[1].path, "Palettes/Warm");
    EXPECT_TRUE(noFolder.result().empty());
    Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
}

// A read asked during a frame is answered in the next frame's hand-over,
// even when it ends before this frame's: a quiet machine and a busy one see
// it on the same frame.
TEST_F(ThreadHandOffTest, AReadAskedInAFrameIsAnsweredTheFrameAfterHoweverSoonItEnds)
{
    enginetest::TempFolder content;
    std::ofstream(content.path() / "Quick.txt") << "soon";
    Resources::SetContentRoot(content.path());
    class Asks : public Component {
    public:
        // The outer optional is empty until the read is asked; the inner one is empty when the
        // resource does not exist.
        std::optional<AsyncResult<std::optional<std::string>>> read;
        void Update() override
        {
            // Update runs again in the second frame; without this check it would replace the
            // handle with a new, unfinished read.
            if (read)
                return;
            read = AsyncResources::LoadTextAsync("Quick");
            // Ended and handed over before this frame's callbacks run.
            ThreadPool::WaitIdle();
        }
    };
    auto* asks = GameObject::Create("A")->AddComponent<Asks>();
    Step();
    ASSERT_TRUE(asks->read.has_value());
    EXPECT_FALSE(asks->read->isDone()) << "not in the frame it was asked";
    Step();
    ASSERT_TRUE(asks->read->isDone());
    EXPECT_EQ(asks->read->result().value_or(""), "soon");
    Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
}

TEST_F(ThreadHandOffTest, CallbacksDroppedAtShutdownMayPostAsTheyGo)
{
    struct PostsWhenDropped {
        ~PostsWhenDropped() { MainThread::Post([] {}); }
    };
    auto holder = std::make_shared<PostsWhenDropped>();
    MainThread::Post([holder] {});
    // Leaves the queued callback as the last owner, so the destructor, and its Post, run at the
    // moment the queue drops the callback.
    holder.reset();
    Engine::Shutdown(); // drops the callback without running it
    // The dropped callback is gone and the one posted by the destructor is still queued, which
    // makes 1.
    EXPECT_EQ(MainThread::PendingCount(), 1u);
    Engine::Init();
}

} // namespace

namespace {

TEST_F(ThreadHandOffTest, SteppedFramesWaitForTheReadsAskedBeforeThem)
{
    // However slow the worker, a read asked for before a stepped frame is
    // handed back in that frame: sessions do not depend on the machine's load.
    std::atomic<bool> ran{false};
    bool handedBack = false;
    // There is no WaitIdle() in this test: the Step itself has to wait for a frame-bound job.
    ThreadPool::RunFrameBound([&ran, &handedBack] {
        // Long enough that the job is very likely still running when Step begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ran = true;
        MainThread::Post([&handedBack] { handedBack = true; });
    });
    Step();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(handedBack);
}

} // namespace
