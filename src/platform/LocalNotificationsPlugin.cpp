/*
 * Keeps a list of scheduled notifications in one process-wide state and mirrors it to a JSON file.
 * Setting or clearing changes the list first and then rewrites the file from it. The first
 * successful Create loads entries that are still due in the future, so a schedule outlives the
 * process. Reset drops both the state and the file.
 */
#include "platform/LocalNotificationsPlugin.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/JsonLimits.h"

namespace platform {

namespace {

using json = nlohmann::json;

struct State {
    std::vector<LocalNotificationsPlugin::Scheduled> scheduled;
    std::string activity;
    int clears = 0;
    int available = -1; // -1: from the setting
    bool read = false;  // the file was read back in this process
};

// Built at the first call, so it can be used whatever the order in which static objects are set
// up.
State& S()
{
    static State s;
    return s;
}

// Calendar time is used because the value goes to the file and is compared by a later process,
// where a steady clock's reading could mean nothing.
int64_t NowUnixMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(engine::Clock::UtcNow().time_since_epoch()).count();
}

// Cut to the cap, never inside a UTF-8 sequence.
std::string Capped(std::string_view text)
{
    if (text.size() <= LocalNotificationsPlugin::MAX_TEXT_BYTES)
        return std::string(text);
    size_t end = LocalNotificationsPlugin::MAX_TEXT_BYTES;
    // text[end] is the first byte to be cut. If it continues a character, the cut moves back to
    // that character's start: 511 ASCII bytes plus a two-byte character give 513 bytes, and the
    // cut moves from 512 to 511.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// Writes the whole list each time. A failure is only logged, and the list in memory stays as it
// is.
void Write()
{
    json list = json::array();
    for (const auto& n : S().scheduled)
        list.push_back({{"id", n.id},
                        {"delayMs", n.delayMilliseconds},
                        {"fireAtUnixMs", n.fireAtUnixMilliseconds},
                        {"title", n.title},
                        {"body", n.body},
                        {"icon", n.smallIcon},
                        {"kind", n.kind}});
    const json doc = {{"scheduled", std::move(list)}};
    const std::filesystem::path path = LocalNotificationsPlugin::FilePath();
    std::string error;
    // Invalid UTF-8 in a text is replaced rather than failing the write.
    if (!engine::AtomicFile::Write(path, doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n", &error))
        engine::Log::Warning("notifications: " + path.string() + " not written (" + error + ")");
}

// What an earlier process left scheduled and has not fired yet.
void ReadBack()
{
    const std::filesystem::path path = LocalNotificationsPlugin::FilePath();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // No file, as at a first start, means nothing was scheduled, so there is no warning.
    if (ec)
        return;
    if (size > LocalNotificationsPlugin::MAX_FILE_BYTES) {
        engine::Log::Warning("notifications: " + path.string() + " is too large; nothing read back");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const json doc = engine::JsonLimits::Parse(text, 8);
    const json* list = doc.is_object() && doc.contains("scheduled") ? &doc["scheduled"] : nullptr;
    if (!list || !list->is_array()) {
        engine::Log::Warning("notifications: " + path.string() + " is not readable; nothing read back");
        return;
    }
    const int64_t now = NowUnixMilliseconds();
    for (const json& e : *list) {
        // Entries are added to what the list already holds, so the cap counts both.
        if (S().scheduled.size() >= LocalNotificationsPlugin::MAX_KEPT)
            break;
        if (!e.is_object())
            continue;
        // Checking the type first makes a wrong or missing value come back empty instead of
        // throwing.
        auto integer = [&e](const char* key) -> std::optional<int64_t> {
            auto it = e.find(key);
            if (it == e.end() || !it->is_number_integer())
                return std::nullopt;
            return it->get<int64_t>();
        };
        auto text = [&e](const char* key) {
            auto it = e.find(key);
            return it != e.end() && it->is_string() ? Capped(it->get<std::string>()) : std::string();
        };
        const auto id = integer("id");
        const auto fireAt = integer("fireAtUnixMs");
        // An entry due exactly now counts as fired. Without an id or a fire time it is skipped,
        // and the rest are still read.
        if (!id || !fireAt || *fireAt <= now)
            continue;
        // The stored fire time is kept rather than worked out again from the delay, which would
        // push it back at each start. Texts are cut again because the file may hold longer ones.
        S().scheduled.push_back({static_cast<int32_t>(*id), integer("delayMs").value_or(0), text("title"),
                                 text("body"), text("icon"), text("kind"), *fireAt});
    }
}

} // namespace

bool LocalNotificationsPlugin::Create()
{
    bool available = true;
    // A value from SetAvailable wins over the environment setting, in which only the exact text
    // "off" turns the plug-in off.
    if (S().available >= 0) {
        available = S().available == 1;
    } else {
        const char* v = std::getenv(AVAILABLE_SETTING);
        available = !(v && std::string_view(v) == "off");
    }
    // The flag keeps a second Create from adding the file's entries twice. While unavailable
    // nothing is read, so a later successful Create still does it.
    if (available && !S().read) {
        S().read = true;
        ReadBack();
    }
    return available;
}

void LocalNotificationsPlugin::SetActivityClassName(const std::string& name)
{
    S().activity = name;
}

void LocalNotificationsPlugin::ClearNotifications()
{
    S().scheduled.clear();
    ++S().clears;
    Write();
}

void LocalNotificationsPlugin::SetNotification(int32_t id, int64_t delayMilliseconds, const std::string& title,
                                               const std::string& body, const std::string& smallIcon,
                                               const std::string& kind)
{
    // Past the cap the request is dropped without a message and the file is not rewritten.
    if (S().scheduled.size() >= MAX_KEPT)
        return;
    // The list is not searched for the id, so repeated ids give separate entries. A delay of 60000
    // at time 1000000 is stored with fire time 1060000.
    S().scheduled.push_back({id, delayMilliseconds, Capped(title), Capped(body), Capped(smallIcon), Capped(kind),
                             NowUnixMilliseconds() + delayMilliseconds});
    Write();
}

const std::vector<LocalNotificationsPlugin::Scheduled>& LocalNotificationsPlugin::scheduled()
{
    // Refers to the live list: later set, clear or reset calls change what the caller sees.
    return S().scheduled;
}

const std::string& LocalNotificationsPlugin::activityClassName()
{
    return S().activity;
}

int LocalNotificationsPlugin::clears()
{
    return S().clears;
}

std::filesystem::path LocalNotificationsPlugin::FilePath()
{
    return engine::AppFolders::Data() / FILE_NAME;
}

void LocalNotificationsPlugin::SetAvailable(bool available)
{
    S().available = available ? 1 : 0;
}

void LocalNotificationsPlugin::Reset()
{
    // This also clears the read flag and the availability override, so the next Create consults
    // the environment and looks for the file again.
    S() = State{};
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
}

} // namespace platform
