#pragma once

#include <cstddef>
#include <memory>

namespace korvan {

class ZindleHttp;

// Runs an exchange: its transfer on a pool thread, and a waiting task on the
// global object that polls it once a frame in real time until its response
// handler has run. Without a global object (tools, some tests) the exchanges
// wait in a list that PollAll advances.
class HttpWaiter {
public:
    static void Begin(std::shared_ptr<ZindleHttp> http);

    // One poll of every exchange waiting without a global object, at real
    // time `now`; returns how many are still waiting.
    static size_t PollAll(double now);
    static size_t WaitingCount();
};

} // namespace korvan
