/*
 * Holds the process-wide state behind the static Global calls: one registered component, two
 * nesting counters, and device answers cached after a successful query. Engine callbacks on the
 * component are passed on as static events, and waiting work runs as tasks on it, so such tasks
 * can start only after Awake has registered it. The counters and device caches have no lock and
 * belong to the main thread, while the resource root has its own mutex.
 */
#include "core/Global.h"

#include <algorithm>
#include <mutex>

#include "core/Persist.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/Object.h"
#include "engine/io/Resources.h"
#include "platform/DeviceInfo.h"
#include "platform/OsBridge.h"

namespace korvan {

using platform::DeviceInfo;
using platform::OsBridge;

engine::Event<> Global::onUpdate;
engine::Event<bool> Global::onApplicationPause;
engine::Event<std::string_view> Global::onNewIntent;
engine::Event<> Global::onApplicationQuit;

namespace {

Global* liveInstance = nullptr;

// Guards resourceRoot, where no value means not loaded yet and an empty string means the resource
// was read but blank.
std::mutex rootMutex;
std::optional<std::string> resourceRoot;

// Main-thread state of the counters and device caches.
int dimmers = 0;
int indicators = 0;
int usingTV = -1; // -1 not asked yet, 0 no, 1 yes
int sdkInt = -1;
std::optional<std::array<float, 4>> safeMargins;
DeviceInfo::ScreenOrientation lastOrientation = DeviceInfo::ScreenOrientation::Portrait;

constexpr int FIRST_API_LEVEL_WITH_CUTOUTS = 28;

std::string Trimmed(std::string_view s)
{
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The mark goes first because its bytes do not count as white space and would stop the
    // trimming below. A mark followed by " data" and a newline ends as "data".
    if (s.starts_with("\xEF\xBB\xBF"))
        s.remove_prefix(3); // a UTF-8 byte-order mark
    while (!s.empty() && white(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && white(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

Global* Global::instance()
{
    return liveInstance;
}

std::string Global::ResourceRoot()
{
    std::lock_guard lock(rootMutex);
    if (!resourceRoot) {
        if (auto text = engine::Resources::LoadText(RESOURCE_ROOT_RESOURCE))
            resourceRoot = Trimmed(*text);
    }
    return resourceRoot.value_or(std::string());
}

std::string Global::ResourcePrefix()
{
    std::string root = ResourceRoot();
    if (!root.empty())
        root.push_back('/');
    return root;
}

bool Global::HasResourceRoot()
{
    // Called to attempt the load. It takes and frees rootMutex itself, so the lock must come after
    // it: std::mutex is not recursive, and locking first would deadlock.
    ResourceRoot();
    std::lock_guard lock(rootMutex);
    return resourceRoot.has_value();
}

engine::Task Global::WaitOnHandle(Waiter handle, std::function<void()> callback)
{
    // The handle is tried before waiting, so one released before the task first runs costs no
    // extra frame. A successful try also uses up the signal.
    while (!handle || !handle->TryAcquire())
        co_await engine::NextFrame();
    if (callback)
        callback();
}

Global::Waiter Global::CreateWaiter(std::function<void()> callback, engine::TaskHandle* task)
{
    auto semaphore = std::make_shared<Semaphore>();
    // The task and the caller share ownership, so a worker can still release the handle after the
    // task has ended.
    engine::TaskHandle started = StartOnGlobal(WaitOnHandle(semaphore, std::move(callback)));
    if (task)
        *task = started;
    return semaphore;
}

void Global::ReleaseWaiter(const Waiter& semaphore)
{
    if (semaphore)
        semaphore->Release();
}

engine::TaskHandle Global::StartOnGlobal(engine::Task task)
{
    if (!liveInstance) {
        engine::Log::Error("a waiting task needs the global object, which does not exist yet");
        return {};
    }
    return liveInstance->StartTask(std::move(task));
}

engine::TaskHandle Global::After(engine::CustomWait& condition, std::function<void()> callback)
{
    return StartOnGlobal(AfterTask(engine::WaitFor(condition), std::move(callback)));
}

void Global::DisableScreenDimmer()
{
    ++dimmers;
    OsBridge::SetScreenSleep(OsBridge::ScreenSleep::NeverSleep);
}

void Global::EnableScreenDimmer()
{
    // An unmatched call is ignored, which keeps the count from going negative. After two disables,
    // the first enable leaves 1 and the screen stays awake; the second reaches 0 and restores the
    // system setting.
    if (dimmers == 0)
        return;
    if (--dimmers == 0)
        OsBridge::SetScreenSleep(OsBridge::ScreenSleep::SystemSetting);
}

int Global::dimmerCounter()
{
    return dimmers;
}

void Global::EnableActivityIndicator()
{
    // Tested before the increment, so the system indicator starts only on the step from 0 to 1;
    // overlapping users just raise the count.
    if (indicators == 0)
        OsBridge::StartActivityIndicator();
    ++indicators;
}

void Global::DisableActivityIndicator()
{
    if (indicators == 0)
        return;
    if (--indicators == 0)
        OsBridge::StopActivityIndicator();
}

int Global::activityIndicatorCounter()
{
    return indicators;
}

bool Global::UsingAndroidTV()
{
    if (usingTV < 0)
        usingTV = DeviceInfo::CurrentModeType() == DeviceInfo::UI_MODE_TYPE_TELEVISION ? 1 : 0;
    return usingTV == 1;
}

int Global::GetSDKInt()
{
    if (sdkInt < 0)
        sdkInt = DeviceInfo::SdkInt(); // a failure leaves the cache unset
    return sdkInt;
}

std::array<float, 4> Global::GetSafeMargins()
{
    const DeviceInfo::ScreenOrientation orientation = DeviceInfo::Orientation();
    if (safeMargins && orientation == lastOrientation)
        return *safeMargins;
    std::array<float, 4> margins{0.0f, 0.0f, 0.0f, 0.0f};
    int level = 0;
    try {
        level = GetSDKInt();
    } catch (const std::exception&) {
        // Unknown for now: no margins, and nothing kept, so the next call
        // asks the API level again.
        return margins;
    }
    if (level >= FIRST_API_LEVEL_WITH_CUTOUTS) {
        // Without a cut-out the result is empty and the zeros stay, and they are cached below like
        // real insets.
        if (auto insets = DeviceInfo::DisplayCutoutSafeInsets())
            margins = {insets->left, insets->right, insets->bottom, insets->top};
    }
    // Stored together with the orientation, so the cached margins always match the orientation
    // they were read for.
    safeMargins = margins;
    lastOrientation = orientation;
    return margins;
}

int Global::systemMemorySize()
{
    return DeviceInfo::SystemMemorySizeMB();
}

void Global::Share(engine::Object* origin, std::string_view subject, std::string_view text,
                   const std::string& imageFilePath)
{
    (void)origin;
    OsBridge::Share(subject, text, imageFilePath);
}

void Global::GoToStore(std::string_view extra)
{
    if (!liveInstance)
        return;
    std::string address = liveInstance->GetStoreURL();
    if (address.empty())
        return;
    if (!extra.empty())
        address += extra;
    OsBridge::OpenUrl(address);
}

void Global::AndroidQuit()
{
    OsBridge::MoveTaskToBack();
}

void Global::OnNewIntent(std::string_view action)
{
    onNewIntent.Invoke(action);
}

void Global::Awake()
{
    // The first object to awake stays registered; a later one does not replace it.
    if (!liveInstance)
        liveInstance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
    OsBridge::SetActivityIndicatorStyle(OsBridge::IndicatorStyle::Small);
}

void Global::Update()
{
    onUpdate.Invoke();
}

void Global::OnDestroy()
{
    if (liveInstance == this)
        liveInstance = nullptr;
}

void Global::OnApplicationPause(bool paused)
{
    onApplicationPause.Invoke(paused);
}

void Global::OnApplicationQuit()
{
    // Listeners run first because they may queue last saves, which the flush then waits for. In
    // the reverse order those writes could still be pending at exit.
    onApplicationQuit.Invoke();
    Persist::Flush();
}

void Global::ResetCachesForTesting()
{
    {
        std::lock_guard lock(rootMutex);
        resourceRoot.reset();
    }
    // Only the counts are reset: the system's sleep setting and indicator stay as they were, and
    // event subscriptions are kept.
    dimmers = 0;
    indicators = 0;
    usingTV = -1;
    sdkInt = -1;
    safeMargins.reset();
    lastOrientation = DeviceInfo::ScreenOrientation::Portrait;
}

} // namespace korvan
