#pragma once

#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Task.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The wrapper of the crash-report SDK: a component on the global object and
// a flag that holds log lines and custom keys back until one frame after the
// splash sequence started (until then they are dropped, not queued). Caught
// errors reach the SDK through Analytics::LogException. The SDK's queue is
// sent when the application goes to the background and when it quits.
class ZindleCrashReports : public engine::Component {
public:
    static ZindleCrashReports* instance;
    // Log lines and custom keys are passed on; never returns to false.
    static bool bInited;

    // Countdown of the test routine.
    int updatesBeforeException = 0;

    // Adds the wrapper to the global object (once).
    static ZindleCrashReports* Create(engine::GameObject& global);
    // Waits one frame, then lets log lines and keys through.
    static engine::Task InitSystem();

    static void Log(std::string_view message);
    static void SetCustomKey(std::string_view key, std::string_view value);

    // Test routine: every 60th call raises "test exception please ignore"
    // (std::runtime_error), beginning with the first.
    void throwExceptionEvery60Updates();

    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Back to a fresh process: not inited (tests).
    static void ResetForTesting();
};

} // namespace korvan
