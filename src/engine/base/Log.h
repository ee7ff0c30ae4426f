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

    // The text with control bytes and invalid UTF-8 shown as \xNN, cut
    // after maxBytes ("..." follows): for quoting bytes from damaged files.
    // Every message is passed through it before it is written.
    static std::string Printable(std::string_view text, size_t maxBytes = 4096);

    // Written to standard error, a message said again is counted rather than
    // written again; this writes one line per repeated message with its
    // count (and forgets them). The number of repeats left out.
    static size_t SummariseRepeats();

    // Replaces the sink; an empty sink restores standard error.
    static void SetSink(Sink sink);
    // Messages at this level and above are passed on (default Warning).
    static void SetMinimumLevel(Level level);
};

} // namespace engine
