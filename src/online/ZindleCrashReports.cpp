/*
 * Forwards log lines and custom keys to the crash-report SDK once the bInited flag is up, and
 * sends the SDK's queue on pause and quit. InitSystem raises the flag one frame after it is
 * started; Start launches it if nothing else has done so yet. The flag is static and outlives the
 * component.
 */
#include "online/ZindleCrashReports.h"

#include <stdexcept>
#include <string>

#include "engine/scene/GameObject.h"
#include "platform/CrashReportSdk.h"

namespace korvan {

ZindleCrashReports* ZindleCrashReports::instance = nullptr;
bool ZindleCrashReports::bInited = false;

ZindleCrashReports* ZindleCrashReports::Create(engine::GameObject& global)
{
    if (instance)
        return instance;
    instance = global.AddComponent<ZindleCrashReports>();
    return instance;
}

engine::Task ZindleCrashReports::InitSystem()
{
    co_await engine::NextFrame();
    bInited = true;
}

void ZindleCrashReports::Log(std::string_view message)
{
    if (bInited)
        platform::CrashReportSdk::Log(message);
}

void ZindleCrashReports::SetCustomKey(std::string_view key, std::string_view value)
{
    if (bInited)
        platform::CrashReportSdk::SetCustomKey(key, value);
}

void ZindleCrashReports::throwExceptionEvery60Updates()
{
    if (updatesBeforeException <= 0) {
        // The countdown is reset before the throw, as nothing after it would run; otherwise every
        // later call would throw too.
        updatesBeforeException = 60;
        throw std::runtime_error("test exception please ignore");
    }
    --updatesBeforeException;
}

void ZindleCrashReports::Start()
{
    // The splash has normally let the wrapper through already.
    if (!bInited)
        StartTask(InitSystem());
}

void ZindleCrashReports::OnDestroy()
{
    // Only the registered wrapper clears the pointer, after which Create can add a new one.
    if (instance == this)
        instance = nullptr;
}

void ZindleCrashReports::OnApplicationPause(bool paused)
{
    if (paused)
        platform::CrashReportSdk::Send();
}

void ZindleCrashReports::OnApplicationQuit()
{
    platform::CrashReportSdk::Send();
}

void ZindleCrashReports::ResetForTesting()
{
    bInited = false;
}

} // namespace korvan
