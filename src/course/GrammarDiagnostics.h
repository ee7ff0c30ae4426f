#pragma once

#include <functional>
#include <string_view>

namespace korvan {

// Where the grammar code reports the faults it catches and carries on from: a
// grammar text that fails to parse at load, an older rules text that cannot be
// used, an expansion stopped by its bounds. By default the messages go to the
// engine's log as errors (whose sink the crash-report layer may forward); a
// test can take them instead.
class GrammarDiagnostics {
public:
    using Handler = std::function<void(std::string_view message)>;

    static void Report(std::string_view message);
    // Replaces the handler; an empty handler restores the engine's log.
    static void SetHandler(Handler handler);
};

} // namespace korvan
