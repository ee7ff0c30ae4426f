/*
 * Measures how far the device clock is from a web server's date and keeps the result for the
 * static getters. Awake loads the last saved offset, Update decides on each frame whether a new
 * request is due, and the reply passes through GetNistTime to OnServerTime, which stores and saves
 * it. The file's static state links these steps: the running checker and the clock generation
 * decide whether a late reply still counts.
 */
#include "online/TimeChecker.h"

#include "engine/io/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "online/ConfigStorage.h"
#include "online/ZindleHttp.h"
#include "platform/Activity.h"

namespace korvan {

namespace {
// Set by the latest Awake. The static getters read it, and replies compare against it before they
// touch the checker.
TimeChecker* running = nullptr;
// Moves on at every jump of the device clock, so a reply asked for before
// one is not taken as a measurement after it.
uint64_t clockGeneration = 0;
// Unset means the default address; a set but empty one switches the measurement off, as
// GetNistTime then sends nothing.
std::optional<std::string> timeServer;
std::function<void(const std::string&)> exceptionLogger;

void LogException(const std::string& message)
{
    if (exceptionLogger)
        exceptionLogger(message);
    else
        engine::Log::Warning(message);
}
} // namespace

TimeChecker* TimeChecker::Create()
{
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    return global->gameObject()->AddComponent<TimeChecker>();
}

TimeChecker::TimeSpan TimeChecker::GetDifference()
{
    return running ? running->cachedDifference : TimeSpan{0};
}

TimeChecker* TimeChecker::instance()
{
    return running;
}

bool TimeChecker::IsVerified()
{
    return running && running->verified;
}

std::string TimeChecker::TimeServerUri()
{
    return timeServer ? *timeServer : ConfigStorage::Resolve(ConfigStorage::PING_DOCUMENT);
}

void TimeChecker::SetTimeServerUri(std::optional<std::string> uri)
{
    timeServer = std::move(uri);
}

void TimeChecker::SetExceptionLogger(std::function<void(const std::string&)> logger)
{
    exceptionLogger = std::move(logger);
}

std::string TimeChecker::filePath()
{
    return platform::android::app::Activity::current().getCacheDir() + "/time.dat";
}

void TimeChecker::Awake()
{
    running = this;
    cachedDifference = TimeSpan{0};
    std::error_code ec;
    // A missing file is normal on a first run and is not logged. A loaded offset is used at once,
    // but IsVerified stays false until a reply arrives.
    if (std::filesystem::exists(filePath(), ec))
        LoadData();
    expiry = UtcClock::Now();
}

void TimeChecker::OnDestroy()
{
    // If another checker has taken over since, it must stay registered when this one goes.
    if (running == this)
        running = nullptr;
}

void TimeChecker::Update()
{
    UtcTime now = UtcClock::Now();
    const auto steady = std::chrono::steady_clock::now();
    if (lastFrame_) {
        // Both clocks should advance equally between frames. If the device clock is set 10 minutes
        // ahead between two frames, the drift is about 600 seconds, over the limit of 120. On
        // Android the steady clock stops in deep sleep, so a long sleep reads as a jump too.
        const auto drift = (now - lastFrame_->first) -
                           std::chrono::duration_cast<std::chrono::microseconds>(steady - lastFrame_->second);
        if (drift > std::chrono::seconds(THRESHOLD_IN_SECONDS) || drift < -std::chrono::seconds(THRESHOLD_IN_SECONDS)) {
            // The device clock was set: the offset no longer holds.
            verified = false;
            ++clockGeneration;
            // Just before now, so that the test below sends a request in this same call.
            expiry = now - std::chrono::microseconds(1);
        }
    }
    lastFrame_.emplace(now, steady);
    if (expiry < now) {
        // Moved on before the request goes out: otherwise each frame would send another while the
        // reply is pending. A failed request is therefore not repeated for an hour, unless the
        // clock jumps.
        expiry = now + std::chrono::hours(1);
        TimeChecker* self = this;
        const uint64_t generation = clockGeneration;
        GetNistTime([self, generation](UtcTime serverTime) {
            // The checker may be gone by the time the reply comes.
            if (running == self && generation == clockGeneration)
                self->OnServerTime(serverTime);
        });
    }
}

void TimeChecker::OnServerTime(UtcTime serverTime)
{
    auto offset = std::chrono::duration_cast<TimeSpan>(serverTime - UtcClock::Now());
    // Positive when the device clock is behind. The cast cuts towards zero, so 119.9 seconds
    // counts as 119 and becomes zero, while exactly 120 is kept.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(offset).count();
    cachedDifference = (seconds < THRESHOLD_IN_SECONDS && seconds > -THRESHOLD_IN_SECONDS) ? TimeSpan{0} : offset;
    verified = true;
    SaveData();
}

bool TimeChecker::LoadData()
{
    std::ifstream in(filePath(), std::ios::binary);
    unsigned char bytes[8];
    if (!in || !in.read(reinterpret_cast<char*>(bytes), 8)) {
        LogException("the clock offset file could not be read: " + filePath());
        return false;
    }
    uint64_t value = 0;
    // From the highest byte down, the reverse of SaveData. Five minutes is 3,000,000,000 ticks,
    // stored as 00 5E D0 B2 00 00 00 00. A negative offset survives the trip through the unsigned
    // value.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    cachedDifference = TimeSpan{static_cast<int64_t>(value)};
    return true;
}

bool TimeChecker::SaveData()
{
    auto value = static_cast<uint64_t>(cachedDifference.count());
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    // Replaced whole once on the disk, never left short.
    if (!engine::AtomicFile::Write(filePath(), std::span<const unsigned char>(bytes, 8))) {
        LogException("the clock offset file could not be written: " + filePath());
        return false;
    }
    return true;
}

void TimeChecker::GetNistTime(std::function<void(UtcTime)> callback)
{
    std::string uri = TimeServerUri();
    if (uri.empty())
        return;
    auto http = ZindleHttp::Request(HttpRequest("GET", uri));
    http->onResponse = [callback](ZindleHttp& exchange) {
        if (!exchange.response || exchange.response->statusCode != 200)
            return;
        auto date = exchange.response->GetHeader("date");
        UtcTime serverTime;
        if (date && ZindleHttp::TryParseDate(*date, serverTime) && callback)
            callback(serverTime);
    };
}

} // namespace korvan
