/*
 * Keeps one process-wide activity, built on first use with a MAIN and LAUNCHER intent, and routes
 * its callbacks by whether the engine is up.
 */
#include "platform/Activity.h"

#include "engine/scene/Engine.h"
#include "engine/base/MainThread.h"
#include "platform/OsBridge.h"

namespace platform::android::app {

Activity::Activity() : intent_(content::Intent::ACTION_MAIN)
{
    intent_.addCategory(content::Intent::CATEGORY_LAUNCHER);
}

Activity& Activity::current()
{
    static Activity activity;
    return activity;
}

void Activity::runOnUiThread(std::function<void()> runnable)
{
    if (!runnable)
        return;
    // Without a running engine the runnable executes right here, on the caller's thread, before
    // this call returns.
    if (engine::Engine::IsRunning())
        engine::MainThread::Post(std::move(runnable));
    else
        runnable();
}

void Activity::exitToHome()
{
    content::Intent home(content::Intent::ACTION_MAIN);
    home.addCategory(content::Intent::CATEGORY_HOME);
    startActivity(home);
    OsBridge::MoveTaskToBack();
}

} // namespace platform::android::app
