#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {
std::mutex logMutex;
Log::Sink logSink;
Log::Level minimumLevel = Log::Level::Warning;

void Write(Log::Level level, std::string_view message)
{
    Log::Sink sink;
    {
        std::lock_guard lock(logMutex);
        if (level < minimumLevel)
            return;
        sink = logSink;
    }
    if (sink) {
        sink(level, message);
        return;
    }
    const char* tag = level == Log::Level::Error ? "error" : level == Log::Level::Warning ? "warning" : "info";
    std::fprintf(stderr, "[engine %s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
}
} // namespace

void Log::Info(std::string_view message) { Write(Level::Info, message); }
void Log::Warning(std::string_view message) { Write(Level::Warning, message); }
void Log::Error(std::string_view message) { Write(Level::Error, message); }

void Log::SetSink(Sink sink)
{
    std::lock_guard lock(logMutex);
    logSink = std::move(sink);
}

void Log::SetMinimumLevel(Level level)
{
    std::lock_guard lock(logMutex);
    minimumLevel = level;
}

} // namespace engine
