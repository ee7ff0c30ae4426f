/*
 * Hands out two random ids that are made once, stored in files and cached in memory. A request
 * looks in the cache first, then in the file, and makes a new id when neither has a usable one.
 * One mutex covers both caches and the file work, so threads asking at the same time get the same
 * id. The tracking flag is a separate atomic and needs no lock.
 */
#include "platform/DeviceIds.h"

#include "engine/io/AtomicFile.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include "engine/io/AppFolders.h"
#include "engine/scene/Engine.h"
#include "engine/base/MainThread.h"

namespace platform {

namespace {
std::mutex idMutex;
std::optional<std::string> deviceId;
std::optional<std::string> advertisingId;
std::atomic<bool> trackingEnabled{true};

std::string RandomHex(size_t digits)
{
    std::random_device device;
    std::string out;
    // Two digits and the terminating zero.
    char hex[3];
    while (out.size() < digits) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(device() & 0xFF));
        out += hex;
    }
    // Each round adds two digits, so an odd count ends one too long: for 5 the loop stops at 6 and
    // the last digit is cut.
    out.resize(digits);
    return out;
}

bool IsHex(const std::string& s, size_t length)
{
    if (s.size() != length)
        return false;
    for (char c : s) {
        // The hyphen is accepted so that the same check serves the advertising id.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'))
            return false;
    }
    return true;
}

// The id kept in a file of the data folder, made when missing or damaged.
std::string Stored(const char* fileName, size_t length, const std::function<std::string()>& make)
{
    auto path = engine::AppFolders::Data() / fileName;
    std::string text;
    {
        std::ifstream in(path);
        std::getline(in, text);
    }
    // A missing file leaves the text empty, which fails the length check and leads to a new id.
    if (IsHex(text, length))
        return text;
    text = make();
    // Replaced whole or not at all.
    engine::AtomicFile::Write(path, text + "\n");
    return text;
}
} // namespace

std::string DeviceIds::DeviceUniqueIdentifier()
{
    std::lock_guard lock(idMutex);
    if (!deviceId)
        deviceId = Stored("device-id", 32, [] { return RandomHex(32); });
    return *deviceId;
}

void DeviceIds::RequestAdvertisingIdentifier(AdvertisingIdCallback callback)
{
    std::string id;
    {
        std::lock_guard lock(idMutex);
        if (!advertisingId) {
            advertisingId = Stored("advertising-id", 36, [] {
                std::string h = RandomHex(32);
                // The first digit of the third group is the version digit of a UUID; 4 marks a
                // random one.
                h[12] = '4';
                return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-"
                    + h.substr(20, 12);
            });
        }
        // Copied out so the callback can run without the lock and may call this class again.
        id = *advertisingId;
    }
    // Read at the time of the request; a change before the posted callback runs does not alter its
    // answer.
    bool tracking = trackingEnabled.load();
    if (!callback)
        return;
    if (engine::Engine::IsRunning())
        engine::MainThread::Post([callback, id, tracking] { callback(id, tracking, std::string()); });
    else
        callback(id, tracking, std::string());
}

void DeviceIds::SetAdvertisingTrackingEnabled(bool enabled)
{
    trackingEnabled.store(enabled);
}

void DeviceIds::ResetCache()
{
    std::lock_guard lock(idMutex);
    deviceId.reset();
    advertisingId.reset();
}

} // namespace platform
