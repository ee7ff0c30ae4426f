#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The engine's own diagnostics: errors caught around component hooks and
// tasks, bad content, misuse of the object API. The game writes no log of its
// own; by default messages go to standard error, and a sink can take them
// instead (tests capture them, the crash-report layer may forward them).
// Callable from any thread.
class Log {
public:
    enum class Level { Info, Warning, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);

    // Replaces the sink; an empty sink restores standard error.
    static void SetSink(Sink sink);
    // Messages at this level and above are passed on (default Warning).
    static void SetMinimumLevel(Level level);
};

} // namespace engine
