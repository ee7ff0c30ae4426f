#pragma once

#include <functional>

namespace korvan {

// Background work whose result comes back on the main thread: the work
// runs on a pool thread and releases a waiter of the global object, whose
// task calls `done` on a later frame. Without a global object the engine's
// main-thread queue takes the callback instead.
class MainThreadHandOff {
public:
    static void Run(std::function<void()> work, std::function<void()> done);
};

} // namespace korvan
