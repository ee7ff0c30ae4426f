/*
 * Keeps each saved game as one JSON document that lists its copies, with the bytes as hex text.
 * Calls check the name first, since the path is built from it, then go through Load and Store,
 * which read and rewrite the whole document. Nothing is cached between calls: a Metadata is only a
 * name with an open mark, so a read goes back to the disk. Opening cuts the list down to one copy,
 * and a commit replaces the list with the new copy. The callbacks run before the call returns.
 */
#include "platform/SavedGamesPlatform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/io/AtomicFile.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"

namespace platform {

namespace {

using json = nlohmann::json;
// The stored file: a few copies of at most MAX_DATA bytes each, as hex.
constexpr uintmax_t MAX_FILE = 8 * 2 * uintmax_t{SavedGamesPlatform::MAX_DATA};

// One version of a saved game in memory. The data is held as raw bytes here and is hex only in the
// file.
struct Copy {
    // The value that the LongestPlaytime policy compares.
    double played = 0.0;
    std::string description;
    std::vector<uint8_t> data;
};

// Joins the name as it is, so callers must have passed it through ValidName. The suffix is added
// to the name, not put in place of an extension: "slot.1" becomes "slot.1.json".
std::filesystem::path PathOf(const std::string& name)
{
    return engine::AppFolders::Data() / SavedGamesPlatform::FOLDER / (name + ".json");
}

// Writes two lower-case digits for each byte, high half first, so 0xA7 becomes "a7" and the text
// is twice as long as the data.
std::string Hex(const std::vector<uint8_t>& data)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Reverses Hex and takes only the lower-case digits that Hex writes. On false, out may already
// hold the bytes ahead of the bad pair, so it must not be used.
bool FromHex(const std::string& text, std::vector<uint8_t>& out)
{
    // An odd length cannot be split into pairs, and the loop below reads text[i + 1] on the
    // strength of this test. The limit counts decoded bytes, so the text itself may be twice
    // MAX_DATA long.
    if (text.size() % 2 != 0 || text.size() / 2 > SavedGamesPlatform::MAX_DATA)
        return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    out.clear();
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // For the pair "a7" this gives 10 << 4 | 7, which is 167.
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// The stored copies; false when the file is there but damaged.
bool Load(const std::string& name, std::vector<Copy>& copies)
{
    // Cleared first, so the list never mixes with what the caller had in it. After false it may
    // hold the copies read before the damaged one.
    copies.clear();
    std::ifstream in(PathOf(name), std::ios::binary);
    // A file that does not open counts as a new one: the result is true with no copies.
    if (!in)
        return true;
    // Every copy's data is hex text: a file far beyond a few full copies is
    // not one of ours, and is not read into memory.
    std::error_code ec;
    const auto size = std::filesystem::file_size(PathOf(name), ec);
    // MAX_FILE works out at 8 * 2 * 3 MiB, which is 48 MiB, or room for eight full copies in hex.
    if (ec || size > MAX_FILE)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off. Bad text then gives a discarded value, which
    // is not an object and fails the next test. The contains test has to precede doc["copies"],
    // because doc is const and a missing key may not be indexed.
    const json doc = json::parse(text.str(), nullptr, false);
    if (!doc.is_object() || !doc.contains("copies") || !doc["copies"].is_array())
        return false;
    for (const json& c : doc["copies"]) {
        // A missing key yields a JSON null here, which is neither a number nor a string, so
        // absence and a wrong type are refused alike.
        if (!c.is_object() || !c.value("played", json()).is_number() || !c.value("data", json()).is_string())
            return false;
        Copy copy;
        copy.played = c["played"].get<double>();
        copy.description = c.value("description", std::string());
        if (!FromHex(c["data"].get<std::string>(), copy.data))
            return false;
        copies.push_back(std::move(copy));
    }
    return true;
}

// Replaces the whole file with the given list, so a caller that wants to keep the older copies
// must load them and pass them along.
bool Store(const std::string& name, const std::vector<Copy>& copies)
{
    json doc = json::object();
    doc["copies"] = json::array();
    for (const Copy& c : copies)
        doc["copies"].push_back({{"played", c.played}, {"description", c.description}, {"data", Hex(c.data)}});
    const std::filesystem::path path = PathOf(name);
    std::error_code ec;
    // create_directories returns true only when it made the folder, so the permissions of a folder
    // that already exists are left alone.
    if (std::filesystem::create_directories(path.parent_path(), ec))
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    // Written whole or not at all, readable by this user only (the copies
    // hold the player data).
    std::string error;
    if (!engine::AtomicFile::Write(path, doc.dump() + "\n", &error)) {
        engine::Log::Warning("saved games: " + path.string() + " not written (" + error + ")");
        return false;
    }
    return true;
}

// A null copy stands for a file with nothing stored yet: time 0 and no description, but still
// open, so that it can be read and committed.
SavedGamesPlatform::Metadata MetadataOf(const std::string& name, const Copy* copy)
{
    SavedGamesPlatform::Metadata m;
    m.filename = name;
    m.isOpen = true;
    if (copy) {
        m.playedSeconds = copy->played;
        m.description = copy->description;
    }
    return m;
}

} // namespace

const char* SavedGamesPlatform::StatusText(Status status)
{
    switch (status) {
    case Status::Success: return "done";
    case Status::NotFound: return "not found";
    case Status::BadName: return "a name the storage refuses";
    case Status::Damaged: return "damaged";
    case Status::TooLarge: return "too large";
    case Status::IoError: return "not readable or writable";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}

bool SavedGamesPlatform::ValidName(std::string_view name)
{
    // The length counts the name without ".json". Refusing a leading dot also rules out "." and
    // "..", and the character list below has no path separator, so a name stays a single path
    // element.
    if (name.empty() || name.size() > MAX_NAME || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

void SavedGamesPlatform::OpenWithAutomaticConflictResolution(const std::string& filename, Source,
                                                             ConflictPolicy policy,
                                                             const std::function<void(Status, const Metadata&)>& done)
{
    // Handed out on failure. Its isOpen stays false, so ReadBinaryData and CommitUpdate answer
    // BadName if it is passed on to them.
    Metadata none;
    none.filename = filename;
    if (!ValidName(filename)) {
        done(Status::BadName, none);
        return;
    }
    std::vector<Copy> copies;
    if (!Load(filename, copies)) {
        done(Status::Damaged, none);
        return;
    }
    if (copies.size() > 1) {
        // The conflict is settled: the winner stays, the others go. Played
        // time for the one policy; the last copy stored for the other.
        size_t keep = copies.size() - 1;
        // The strict comparison keeps the earlier copy on a tie: with played times 40, 90 and 90
        // the copy at index 1 wins, while MostRecentlySaved would keep index 2.
        if (policy == ConflictPolicy::LongestPlaytime) {
            keep = 0;
            for (size_t i = 1; i < copies.size(); ++i)
                if (copies[i].played > copies[keep].played)
                    keep = i;
        }
        // The braced list copies the winner before the old contents go, so reading from the vector
        // being assigned is sound.
        copies = {copies[keep]};
        // The winner is on disk before success is reported, because ReadBinaryData loads the file
        // again and takes its first copy.
        if (!Store(filename, copies)) {
            done(Status::IoError, none);
            return;
        }
    }
    // At most one copy is left here. With none, the open succeeds and no file is written until the
    // first commit.
    done(Status::Success, MetadataOf(filename, copies.empty() ? nullptr : &copies.front()));
}

void SavedGamesPlatform::ReadBinaryData(const Metadata& file,
                                        const std::function<void(Status, std::vector<uint8_t>)>& done)
{
    if (!file.isOpen || !ValidName(file.filename)) {
        done(Status::BadName, {});
        return;
    }
    std::vector<Copy> copies;
    if (!Load(file.filename, copies)) {
        done(Status::Damaged, {});
        return;
    }
    // A copy added since the open waits behind the first one and is not what is read.
    done(Status::Success, copies.empty() ? std::vector<uint8_t>{} : copies.front().data);
}

void SavedGamesPlatform::CommitUpdate(const Metadata& file, double playedSeconds, const std::string& description,
                                      const std::vector<uint8_t>& data,
                                      const std::function<void(Status, const Metadata&)>& done)
{
    if (!file.isOpen || !ValidName(file.filename)) {
        done(Status::BadName, file);
        return;
    }
    if (data.size() > MAX_DATA) {
        done(Status::TooLarge, file);
        return;
    }
    // The stored list is not loaded: this copy becomes the only one, and conflicting copies that
    // came in since the open are replaced with it.
    const Copy copy{playedSeconds, description, data};
    if (!Store(file.filename, {copy})) {
        done(Status::IoError, file);
        return;
    }
    done(Status::Success, MetadataOf(file.filename, &copy));
}

// Needs a valid name but not an open file. A file that is absent is no error, and the outcome is
// not reported.
void SavedGamesPlatform::Delete(const Metadata& file)
{
    if (!ValidName(file.filename))
        return;
    std::error_code ec;
    std::filesystem::remove(PathOf(file.filename), ec);
}

SavedGamesPlatform::Status SavedGamesPlatform::AddConflictingCopy(const std::string& filename, double playedSeconds,
                                                                  const std::string& description,
                                                                  const std::vector<uint8_t>& data)
{
    if (!ValidName(filename))
        return Status::BadName;
    if (data.size() > MAX_DATA)
        return Status::TooLarge;
    std::vector<Copy> copies;
    if (!Load(filename, copies))
        return Status::Damaged;
    // Added at the end, which makes it the copy that MostRecentlySaved keeps. For a name with no
    // file it becomes the first and only copy.
    copies.push_back({playedSeconds, description, data});
    return Store(filename, copies) ? Status::Success : Status::IoError;
}

int SavedGamesPlatform::CopyCount(const std::string& filename)
{
    std::vector<Copy> copies;
    // A refused name and a damaged file both count as 0, the same as an absent file.
    if (!ValidName(filename) || !Load(filename, copies))
        return 0;
    return static_cast<int>(copies.size());
}

} // namespace platform
