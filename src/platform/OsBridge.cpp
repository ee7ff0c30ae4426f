/*
 * Stands in for the operating system by keeping a few flags in memory and leaving files in an
 * outbox folder. The setters and getters share one state behind one mutex; Share and OpenUrl do
 * not touch it and work on their arguments and the disk. Share copies the picture before it writes
 * the JSON record, so a returned record never names a picture that failed to copy. OpenUrl passes
 * the address through IsOpenableUrl before anything is written or printed.
 */
#include "platform/OsBridge.h"

#include <cstdio>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/io/AppFolders.h"
#include "engine/base/Log.h"
#include "platform/ApplicationInfo.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The initialisers are the start state: Reset assigns a fresh State, so a field added here is
// reset with the others.
struct State {
    OsBridge::ScreenSleep sleep = OsBridge::ScreenSleep::SystemSetting;
    OsBridge::IndicatorStyle style = OsBridge::IndicatorStyle::Large;
    bool indicator = false;
    int movedToBack = 0;
};

// Guards state. It is not recursive, so code that holds it must not call another method that locks
// it.
std::mutex mutex;
State state;

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != prefix[i])
            return false;
    return true;
}

// The first free "share-NNNN" name in the outbox.
std::string NextShareName(const fs::path& outbox)
{
    // Only the .json name is tested, so a picture left without its record does not use up a
    // number. An error from exists counts as free, which ends the loop. Numbers above 9999 simply
    // grow wider.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "share-%04d", n);
        std::error_code ec;
        if (!fs::exists(outbox / (std::string(name) + ".json"), ec))
            return name;
    }
}

} // namespace

void OsBridge::SetScreenSleep(ScreenSleep sleep)
{
    std::lock_guard lock(mutex);
    state.sleep = sleep;
}

OsBridge::ScreenSleep OsBridge::screenSleep()
{
    std::lock_guard lock(mutex);
    return state.sleep;
}

void OsBridge::SetActivityIndicatorStyle(IndicatorStyle style)
{
    std::lock_guard lock(mutex);
    state.style = style;
}

OsBridge::IndicatorStyle OsBridge::activityIndicatorStyle()
{
    std::lock_guard lock(mutex);
    return state.style;
}

void OsBridge::StartActivityIndicator()
{
    std::lock_guard lock(mutex);
    state.indicator = true;
}

void OsBridge::StopActivityIndicator()
{
    std::lock_guard lock(mutex);
    state.indicator = false;
}

bool OsBridge::activityIndicatorShowing()
{
    std::lock_guard lock(mutex);
    return state.indicator;
}

std::optional<fs::path> OsBridge::Share(std::string_view subject, std::string_view text,
                                        const fs::path& imageFilePath)
{
    const fs::path outbox = OutboxFolder();
    std::error_code ec;
    // The error is not tested here: without the folder, the copy or the record's write below fails
    // and gives nullopt.
    fs::create_directories(outbox, ec);
    const std::string name = NextShareName(outbox);

    // The ordered variant writes the keys in the order they are added.
    nlohmann::ordered_json intent;
    intent["action"] = "android.intent.action.SEND";
    intent["chooser"] = true;
    int flags = FLAG_ACTIVITY_NEW_DOCUMENT;
    if (imageFilePath.empty()) {
        intent["type"] = "text/plain";
    } else {
        const fs::path picture = outbox / (name + ".jpg");
        // Overwriting matters when an earlier share copied its picture but wrote no record, as the
        // same number is then handed out again.
        fs::copy_file(imageFilePath, picture, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            engine::Log::Error("share: the picture " + imageFilePath.string() + " cannot be read: " + ec.message());
            return std::nullopt;
        }
        flags |= FLAG_GRANT_READ_URI_PERMISSION;
        intent["type"] = "image/jpeg";
        // The stream keeps the original file name, while "picture" names the copy: shot.jpg gives
        // a stream ending in "/shot.jpg" beside "share-0001.jpg".
        intent["stream"] = "content://" + ApplicationInfo::PackageName() + ".provider/" +
                           imageFilePath.filename().string();
        intent["picture"] = picture.filename().string();
    }
    intent["flags"] = flags;
    intent["text"] = std::string(text);
    intent["subject"] = std::string(subject);

    const fs::path record = outbox / (name + ".json");
    std::string body;
    try {
        // With the replace handler, invalid UTF-8 in the text or subject becomes the replacement
        // character instead of throwing.
        body = intent.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    out << body << '\n';
    // Closing flushes the buffer, so the test below also catches an error in the last write.
    out.close();
    if (!out) {
        engine::Log::Error("share: the outbox record " + record.string() + " cannot be written");
        return std::nullopt;
    }
    return record;
}

bool OsBridge::IsOpenableUrl(std::string_view url)
{
    std::string_view rest;
    if (StartsWithIgnoreCase(url, "https://"))
        rest = url.substr(8);
    else if (StartsWithIgnoreCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/')
        return false; // no host
    for (char c : url) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

bool OsBridge::OpenUrl(std::string_view url)
{
    if (!IsOpenableUrl(url)) {
        engine::Log::Warning("open address: refused an address that is not an absolute http or https address");
        return false;
    }
    const fs::path outbox = OutboxFolder();
    std::error_code ec;
    fs::create_directories(outbox, ec);
    std::ofstream out(outbox / "opened-urls.txt", std::ios::binary | std::ios::app);
    out << url << '\n';
    // A string_view need not end in a null, so the length is passed as the precision.
    std::printf("[os] open %.*s\n", static_cast<int>(url.size()), url.data());
    std::fflush(stdout);
    return true;
}

void OsBridge::MoveTaskToBack()
{
    {
        std::lock_guard lock(mutex);
        ++state.movedToBack;
    }
    std::printf("[os] moved to the home screen\n");
    std::fflush(stdout);
}

int OsBridge::moveTaskToBackCount()
{
    std::lock_guard lock(mutex);
    return state.movedToBack;
}

fs::path OsBridge::OutboxFolder()
{
    return engine::AppFolders::Data() / "outbox";
}

void OsBridge::Reset()
{
    std::lock_guard lock(mutex);
    state = State{};
}

} // namespace platform
