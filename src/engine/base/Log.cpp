/*
 * Filters log messages, makes them printable and delivers them to a sink or to standard error.
 * Info, Warning and Error all go through Write, which escapes the text, checks the level and then
 * picks the destination. Repeats are counted only on the standard error path; a sink receives
 * every message that passes the level. The sink, the level and the repeat table share one mutex,
 * which Write releases before it calls the sink or prints.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace engine {

namespace {
std::mutex logMutex;

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte such as 0x80 fits no pattern and gives 0.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // The size test must come before the loop below reads ahead. 0xC0 and 0xC1 could only start
    // overlong forms of ASCII.
    if (n == 0 || i + n > s.size() || (n == 2 && b < 0xC2))
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    if (n >= 3) {
        const auto c = static_cast<unsigned char>(s[i + 1]);
        // Rejects overlong forms (after E0 and F0), UTF-16 surrogates (after ED) and code points
        // above U+10FFFF (F4 90 onwards).
        if ((n == 3 && b == 0xE0 && c < 0xA0) || (n == 3 && b == 0xED && c >= 0xA0) || (n == 4 && b == 0xF0 && c < 0x90) ||
            (n == 4 && (b > 0xF4 || (b == 0xF4 && c >= 0x90))))
            return 0;
    }
    return n;
}

bool NeedsEscape(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The same test as in Printable; keep the two in step, or text that Printable would escape
        // could pass through unescaped.
        if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F)
            return true;
        const size_t n = Utf8Length(s, i);
        if (n == 0)
            return true;
        i += n;
    }
    return false;
}

Log::Sink logSink;
Log::Level minimumLevel = Log::Level::Warning;

struct Repeat {
    Log::Level level;
    size_t count; // times said after the first
};
// Bounds the memory used. Once the table is full, a new message is still printed, but its repeats
// are printed too until SummariseRepeats empties the table.
constexpr size_t MAX_TRACKED = 1024;
// The transparent comparator lets find take a string_view without building a string.
std::map<std::string, Repeat, std::less<>> repeats;

const char* Tag(Log::Level level)
{
    return level == Log::Level::Error ? "error" : level == Log::Level::Warning ? "warning" : "info";
}

void Write(Log::Level level, std::string_view raw)
{
    // Text from damaged files never reaches a terminal as raw bytes.
    std::string escaped;
    if (NeedsEscape(raw))
        escaped = Log::Printable(raw);
    const std::string_view message = escaped.empty() ? raw : std::string_view(escaped);
    Log::Sink sink;
    {
        std::lock_guard lock(logMutex);
        if (level < minimumLevel)
            return;
        // Copied so that it runs outside the lock: a sink may log or call SetSink without
        // deadlock. A sink just replaced by another thread may still get this message.
        sink = logSink;
    }
    if (sink) {
        sink(level, message);
        return;
    }
    {
        // A message said again (once a frame, say) is counted, not repeated;
        // SummariseRepeats tells the counts.
        std::lock_guard lock(logMutex);
        // The text alone is the key, so the same words at another level count as a repeat under
        // the first level.
        auto it = repeats.find(message);
        if (it != repeats.end()) {
            ++it->second.count;
            return;
        }
        if (repeats.size() < MAX_TRACKED)
            repeats.emplace(std::string(message), Repeat{level, 0});
    }
    const char* tag = Tag(level);
    std::fprintf(stderr, "[engine %s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
}
} // namespace

std::string Log::Printable(std::string_view text, size_t maxBytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 8);
    for (size_t i = 0; i < text.size();) {
        // Counts output bytes, before each step, so the result can pass maxBytes by up to three
        // bytes plus the dots.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (n == 0 || (b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
            // Skips one byte only, so decoding resumes at the next: 0x1B becomes \x1b and the text
            // after it is kept.
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

void Log::Info(std::string_view message) { Write(Level::Info, message); }
void Log::Warning(std::string_view message) { Write(Level::Warning, message); }
void Log::Error(std::string_view message) { Write(Level::Error, message); }

size_t Log::SummariseRepeats()
{
    std::map<std::string, Repeat, std::less<>> said;
    {
        std::lock_guard lock(logMutex);
        // Takes the whole table under the lock and prints outside it. A message said again
        // afterwards is written in full once more.
        said.swap(repeats);
    }
    size_t total = 0;
    for (const auto& [message, repeat] : said) {
        if (repeat.count == 0)
            continue;
        total += repeat.count;
        std::fprintf(stderr, "[engine %s] said %zu more times: %s\n", Tag(repeat.level), repeat.count, message.c_str());
    }
    return total;
}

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
