/*
 * Hands each message to the current activity's UI thread, which prints it and adds it to a shared
 * list for tests; the mutex guards that list between threads.
 */
#include "platform/Toast.h"

#include <iostream>
#include <mutex>

#include "platform/Activity.h"

namespace platform::android::widget {

namespace {
std::mutex toastMutex;
std::vector<Toast::Shown> shown;
} // namespace

void Toast::showText(std::string_view text, int duration)
{
    // The closure owns this copy, as the caller's view may end before it runs.
    std::string message(text);
    int length = duration == LENGTH_LONG ? LENGTH_LONG : LENGTH_SHORT;
    app::Activity::current().runOnUiThread([message, length] {
        std::cout << "[toast] " << message << std::endl;
        std::lock_guard lock(toastMutex);
        shown.push_back(Shown{message, length});
    });
}

std::vector<Toast::Shown> Toast::ShownToasts()
{
    std::lock_guard lock(toastMutex);
    return shown;
}

void Toast::ClearShownToasts()
{
    std::lock_guard lock(toastMutex);
    shown.clear();
}

} // namespace platform::android::widget
