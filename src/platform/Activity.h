#pragma once

#include <functional>

#include "platform/Context.h"
#include "platform/Intent.h"

namespace platform::android::app {

// The current activity: its launch intent, work for the UI thread and
// leaving to the home screen. Desktop stand-in: one activity for the
// process; the UI thread is the engine's main thread (work is posted to its
// queue); leaving to the home screen goes through the OS bridge.
class Activity : public content::Context {
public:
    // Made at first use and kept for the process.
    static Activity& current();

    void runOnUiThread(std::function<void()> runnable);
    const content::Intent& getIntent() const { return intent_; }
    // A MAIN intent with the HOME category, started; the home screen comes
    // to the front and the process keeps running.
    void exitToHome();

    // The platform delivers a new intent (a deep link opened while running,
    // or the launch intent from the command line).
    void setIntent(content::Intent intent) { intent_ = std::move(intent); }

private:
    Activity();
    content::Intent intent_;
};

} // namespace platform::android::app
