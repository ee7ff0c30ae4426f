/*
 * Hands each message to one shared handler, or to the engine's log when none is installed.
 */
#include "course/GrammarDiagnostics.h"

#include <mutex>

#include "engine/base/Log.h"

namespace korvan {
namespace {
std::mutex handlerMutex;
GrammarDiagnostics::Handler& CurrentHandler()
{
    static GrammarDiagnostics::Handler handler;
    return handler;
}
} // namespace

void GrammarDiagnostics::Report(std::string_view message)
{
    // Copied under the lock and called after its release, so a handler can call Report or
    // SetHandler without deadlocking.
    Handler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = CurrentHandler();
    }
    if (handler) {
        handler(message);
        return;
    }
    engine::Log::Error(message);
}

void GrammarDiagnostics::SetHandler(Handler handler)
{
    std::lock_guard lock(handlerMutex);
    CurrentHandler() = std::move(handler);
}

} // namespace korvan
