#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/base/Event.h"
#include "engine/scene/Task.h"

namespace korvan {

// The one persistent services object of the process: a component on the
// global object, created once at start-up (through the game's KorvanGlobal)
// and kept across every scene load.
//
// It offers the resource root prefix of packaged resource paths, main-thread
// waiting tasks that outlive scenes (waiting on a handle released by a worker
// thread, or on a wait condition, then calling back), the screen-sleep and
// busy-indicator counters, and the device queries and actions of the
// operating system (television mode, API level, cut-out safe margins, memory
// size, share sheet, store page, leaving to the home screen).
//
// The services of other subsystems that run every frame or on application
// notices subscribe to the events below (in wiring order).
class Global : public engine::Component {
public:
    // A wait handle with a count of at most 1: Release from any thread,
    // polled without blocking on the main thread. Releasing a released
    // handle changes nothing.
    class Semaphore {
    public:
        void Release() { signalled_.store(true, std::memory_order_release); }
        // Takes the count when there is one.
        bool TryAcquire() { return signalled_.exchange(false, std::memory_order_acq_rel); }

    private:
        std::atomic<bool> signalled_{false};
    };
    using Waiter = std::shared_ptr<Semaphore>;

    static constexpr const char* platform = "android";
    // The packaged text resource holding the resource root.
    static constexpr const char* RESOURCE_ROOT_RESOURCE = "ResourceRoot";

    // The live global object; nullptr before start-up creates it.
    static Global* instance();

    // The text of the packaged resource "ResourceRoot" (white space around
    // it dropped), read on first use and kept; empty while that resource is
    // missing (asked again on the next use), so paths built from it name
    // nothing. Every packaged resource path of the game begins with it.
    static std::string ResourceRoot();
    // The resource root followed by "/", or nothing while it is empty.
    static std::string ResourcePrefix();
    static bool HasResourceRoot();

    // A new handle and a task on the global object that polls it once a
    // frame and, once released, calls back on the main thread. The task is
    // handed back through `task` when given. Without a global object the
    // handle is made but nothing waits on it (an error is logged).
    static Waiter CreateWaiter(std::function<void()> callback, engine::TaskHandle* task = nullptr);
    // Any thread.
    static void ReleaseWaiter(const Waiter& semaphore);
    // Polls the handle each frame; on the first frame it is signalled calls
    // back once and ends.
    static engine::Task WaitOnHandle(Waiter handle, std::function<void()> callback);

    // Waits once for the given wait (engine::WaitSeconds, WaitRealSeconds,
    // NextFrame, EndOfFrame, WaitUntil, WaitWhile, an AsyncOperation...) on
    // the global object, then calls back. Returns the started task (a done
    // handle without a global object).
    template <class Wait>
        requires(!std::is_base_of_v<engine::CustomWait, std::remove_cvref_t<Wait>>)
    static engine::TaskHandle After(Wait wait, std::function<void()> callback)
    {
        return StartOnGlobal(AfterTask(std::move(wait), std::move(callback)));
    }
    // The same with a custom condition polled each frame (it must outlive the wait).
    static engine::TaskHandle After(engine::CustomWait& condition, std::function<void()> callback);

    // Screen-sleep counter: while above 0 the screen never sleeps.
    static void DisableScreenDimmer();
    static void EnableScreenDimmer();
    static int dimmerCounter();
    // Busy-indicator counter: the system indicator shows while above 0.
    static void EnableActivityIndicator();
    static void DisableActivityIndicator();
    static int activityIndicatorCounter();

    // Cached for the process.
    static bool UsingAndroidTV();
    // Cached once known; a failed query throws (std::runtime_error) and is
    // asked again on the next call.
    static int GetSDKInt();
    // Left, right, bottom, top display cut-out safe insets in pixels (0 on
    // API level 27 and below, or without a cut-out); recomputed when the
    // screen orientation changed since the last call. A copy per call. While
    // the API level cannot be read the margins are 0 and nothing is kept.
    static std::array<float, 4> GetSafeMargins();
    // Megabytes, read afresh each time.
    static int systemMemorySize();

    // Opens the share chooser. `origin` (the screen object the share came
    // from) is not needed on this platform.
    static void Share(engine::Object* origin, std::string_view subject, std::string_view text,
                      const std::string& imageFilePath);
    // Opens the live object's store address with `extra` appended; nothing
    // when the address is empty.
    static void GoToStore(std::string_view extra = {});
    // Sends the app to the system's home screen; the process keeps running.
    static void AndroidQuit();

    // Entry points reachable by name from the platform; the text is ignored.
    virtual void MuteGame(std::string_view text) { (void)text; }
    virtual void UnmuteGame(std::string_view text) { (void)text; }
    // Extra translation set names; none by default.
    virtual std::optional<std::vector<std::string>> GetAdditionalCommonTranslationFiles() const
    {
        return std::nullopt;
    }
    virtual std::optional<std::vector<std::string>> GetAdditionalTranslationFiles() const { return std::nullopt; }
    // The address of the game's store page; empty by default.
    virtual std::string GetStoreURL() const { return {}; }

    // A new intent reported by the platform (with its action text).
    void OnNewIntent(std::string_view action);

    // Raised each frame from the global object's Update (remote settings
    // refresh, ad rules refresh, ...).
    static engine::Event<> onUpdate;
    // The application went to the background (true) or returned (false).
    static engine::Event<bool> onApplicationPause;
    // A new intent arrived (its action text).
    static engine::Event<std::string_view> onNewIntent;
    // The application is quitting (analytics flush, last save...). The
    // queued file writes are waited for right after.
    static engine::Event<> onApplicationQuit;

    // Component hooks. Subclasses that override them call these first.
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Clears the process-wide caches and counters (tests).
    static void ResetCachesForTesting();

private:
    template <class Wait>
    static engine::Task AfterTask(Wait wait, std::function<void()> callback)
    {
        co_await wait;
        if (callback)
            callback();
    }
    static engine::TaskHandle StartOnGlobal(engine::Task task);
};

} // namespace korvan
