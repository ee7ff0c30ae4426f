#include "course/GrammarDiagnostics.h"

#include <iostream>
#include <mutex>
#include <string>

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
    Handler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = CurrentHandler();
    }
    if (handler) {
        handler(message);
        return;
    }
    std::cerr << "[course] " << message << '\n';
}

void GrammarDiagnostics::SetHandler(Handler handler)
{
    std::lock_guard lock(handlerMutex);
    CurrentHandler() = std::move(handler);
}

} // namespace korvan
