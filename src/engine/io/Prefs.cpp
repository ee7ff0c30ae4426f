/*
 * Holds the settings in one static Store that is filled from a JSON file on first use and written
 * back by Save. Getters and setters pass through the Get and Set templates, which call
 * EnsureLoaded before touching the maps. Each stored value is an object with its type as the only
 * key, for example "volume": {"float": 0.5}, so the type survives the round trip. Changes only
 * mark the store dirty; Save turns it into a document and hands that to AtomicFile.
 */
#include "engine/io/Prefs.h"
#include "engine/io/JsonLimits.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/io/AppFolders.h"
#include "engine/io/AtomicFile.h"
#include "engine/base/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
using Value = std::variant<int, float, std::string>;
using Json = nlohmann::ordered_json;

// Written into each save. ReadFile asks only that the field is an integer and does not compare the
// number.
constexpr int FILE_VERSION = 1;

// A key is in at most one of the two maps: ReadFile puts each entry in one of them, and Set
// removes the unread entry before storing a value.
struct Store {
    std::optional<fs::path> file;
    // While false, the next access reads the file again and replaces both maps.
    bool loaded = false;
    bool dirty = false;
    std::map<std::string, Value, std::less<>> values;
    // Entries of the file that could not be read (another kind, or a value
    // beyond its type's range): the default stands for them, and they are
    // written back as they were until the game sets or deletes the key.
    std::map<std::string, Json, std::less<>> unread;
};

// Built on the first call, so settings can be used from the initialisers of other static objects.
Store& S()
{
    static Store s;
    return s;
}

// Must give the same name as the temporary file of AtomicFile::Write, or EnsureLoaded would look
// for the leftover of a crashed save in the wrong place.
fs::path TempPath(const fs::path& file) { return fs::path(file.string() + ".tmp"); }

struct FileContent {
    std::map<std::string, Value, std::less<>> values;
    std::map<std::string, Json, std::less<>> unread;
};

// The stored value when it is of its kind and within its type's range.
std::optional<Value> ReadValue(const std::string& kind, const Json& v)
{
    if (kind == "int" && v.is_number_integer()) {
        // Read as a 64-bit number first: a value beyond int is not wrapped.
        if (v.is_number_unsigned()) {
            // The parser stores integers without a minus sign as unsigned, so they are compared as
            // unsigned: 2147483647 is accepted, 2147483648 is refused.
            const auto u = v.get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max()))
                return static_cast<int>(u);
            return std::nullopt;
        }
        const auto n = v.get<int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return static_cast<int>(n);
        return std::nullopt;
    }
    // Whole numbers count too, so {"float": 1} reads as 1.0f.
    if (kind == "float" && v.is_number()) {
        const double d = v.get<double>();
        // Checked before the cast, because converting a double outside the range of float is
        // undefined. 1e39 is refused here.
        if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))
            return static_cast<float>(d);
        return std::nullopt;
    }
    if (kind == "string" && v.is_string())
        return v.get<std::string>();
    return std::nullopt;
}

// Reads one settings file; nullopt when missing or damaged.
std::optional<FileContent> ReadFile(const fs::path& file, std::string& why)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "missing";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Json doc = engine::JsonLimits::Parse<Json>(ss.str());
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a settings document";
        return std::nullopt;
    }
    auto version = doc.find("version");
    auto values = doc.find("values");
    if (version == doc.end() || !version->is_number_integer() || values == doc.end() || !values->is_object()) {
        why = "not a settings document";
        return std::nullopt;
    }
    FileContent out;
    std::string skipped;
    for (const auto& [key, entry] : values->items()) {
        // For {"int": 5} the kind is "int" and v points at the 5 inside doc. A bare 5, or an
        // object with two members, leaves v null, and the entry goes to unread.
        const Json* v = entry.is_object() && entry.size() == 1 ? &entry.begin().value() : nullptr;
        const std::string kind = v ? entry.begin().key() : std::string();
        std::optional<Value> value = v ? ReadValue(kind, *v) : std::nullopt;
        if (value) {
            out.values[key] = std::move(*value);
        } else {
            out.unread[key] = entry;
            skipped += (skipped.empty() ? "\"" : ", \"") + key + "\"";
        }
    }
    // An entry that cannot be read costs only itself: its default stands.
    if (!skipped.empty())
        Log::Warning("Prefs: " + file.string() + ": entries of another kind or out of range, defaults used: " +
                     skipped);
    return out;
}

fs::path CurrentFile()
{
    // The default path is worked out once and then remembered, so later calls give the same file
    // until SetFilePath changes it.
    auto& s = S();
    if (!s.file)
        s.file = AppFolders::Data() / "prefs.json";
    return *s.file;
}

void EnsureLoaded()
{
    auto& s = S();
    if (s.loaded)
        return;
    // Set before reading, so a missing or damaged file is tried once and not again on every
    // access.
    s.loaded = true;
    s.dirty = false;
    s.values.clear();
    s.unread.clear();
    const fs::path file = CurrentFile();
    std::string why;
    if (auto v = ReadFile(file, why)) {
        s.values = std::move(v->values);
        s.unread = std::move(v->unread);
        return;
    }
    // Compares with the exact text ReadFile sets when the file cannot be opened; the two must
    // change together. It keeps a first run, which has no file yet, free of warnings.
    const bool mainMissing = why == "missing";
    // The last complete save is the main file; a temporary file is used only
    // when the main one is missing or damaged (a save that crashed before the
    // rename into place of a first file, or a damaged main file).
    std::string tmpWhy;
    if (auto v = ReadFile(TempPath(file), tmpWhy)) {
        s.values = std::move(v->values);
        s.unread = std::move(v->unread);
        if (!mainMissing)
            Log::Warning("Prefs: " + file.string() + " is damaged (" + why + "); using the temporary copy");
        return;
    }
    if (!mainMissing)
        Log::Warning("Prefs: " + file.string() + " is damaged (" + why + "); starting with defaults");
}

Json ToDocument()
{
    // Unread entries go in first, so a value under the same key would win. Each inner list is a
    // pair starting with a string, which makes the JSON library build objects and not arrays.
    Json values = Json::object();
    for (const auto& [key, raw] : S().unread)
        values[key] = raw;
    for (const auto& [key, v] : S().values) {
        if (std::holds_alternative<int>(v))
            values[key] = Json{{"int", std::get<int>(v)}};
        else if (std::holds_alternative<float>(v))
            values[key] = Json{{"float", std::get<float>(v)}};
        else
            values[key] = Json{{"string", std::get<std::string>(v)}};
    }
    return Json{{"version", FILE_VERSION}, {"values", values}};
}

// Storing the value a key already has leaves dirty alone, so Save has nothing to write. A value of
// another type replaces the old one together with its type: after SetFloat on an integer key,
// GetInt gives its default.
template <class T>
void Set(std::string_view key, T value)
{
    EnsureLoaded();
    auto& s = S();
    if (auto raw = s.unread.find(key); raw != s.unread.end()) {
        s.unread.erase(raw);
        s.dirty = true;
    }
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        if (std::holds_alternative<T>(it->second) && std::get<T>(it->second) == value)
            return;
        it->second = std::move(value);
    } else {
        s.values.emplace(std::string(key), std::move(value));
    }
    s.dirty = true;
}

// The pointer leads into the store and holds only until the key is changed or removed, so the
// getters copy the value at once.
template <class T>
const T* Get(std::string_view key)
{
    EnsureLoaded();
    auto& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end() || !std::holds_alternative<T>(it->second))
        return nullptr;
    return &std::get<T>(it->second);
}
} // namespace

int Prefs::GetInt(std::string_view key, int defaultValue)
{
    const int* v = Get<int>(key);
    return v ? *v : defaultValue;
}

void Prefs::SetInt(std::string_view key, int value) { Set<int>(key, value); }

float Prefs::GetFloat(std::string_view key, float defaultValue)
{
    const float* v = Get<float>(key);
    return v ? *v : defaultValue;
}

void Prefs::SetFloat(std::string_view key, float value)
{
    // The file cannot hold them, and a value the game never meant to keep.
    if (!std::isfinite(value)) {
        Log::Error("Prefs::SetFloat: \"" + std::string(key) + "\" is not a finite number; the setting is unchanged");
        return;
    }
    Set<float>(key, value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue)
{
    const std::string* v = Get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void Prefs::SetString(std::string_view key, std::string_view value) { Set<std::string>(key, std::string(value)); }

// True for a value of any type. An entry that could not be read counts as absent, in line with the
// getters, which give their default for it.
bool Prefs::HasKey(std::string_view key)
{
    EnsureLoaded();
    return S().values.find(key) != S().values.end();
}

// Removing an unread entry also marks the store dirty, otherwise Save would skip the write and the
// entry would stay in the file. A key found in neither map changes nothing.
void Prefs::DeleteKey(std::string_view key)
{
    EnsureLoaded();
    auto& s = S();
    if (auto raw = s.unread.find(key); raw != s.unread.end()) {
        s.unread.erase(raw);
        s.dirty = true;
    }
    auto it = s.values.find(key);
    if (it == s.values.end())
        return;
    s.values.erase(it);
    s.dirty = true;
}

void Prefs::DeleteAll()
{
    EnsureLoaded();
    if (S().values.empty() && S().unread.empty())
        return;
    S().values.clear();
    S().unread.clear();
    S().dirty = true;
}

bool Prefs::Save()
{
    auto& s = S();
    // A store that was never loaded has no changes, so this succeeds without reading or creating a
    // file.
    if (!s.loaded || !s.dirty)
        return true;
    const fs::path file = CurrentFile();
    // A failure here is not reported by itself; the write below then fails and gives the reason.
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    // "<file>.tmp" written in full and synced, then renamed over the file.
    std::string error;
    if (!AtomicFile::Write(file, ToDocument().dump(1), &error)) {
        Log::Error("Prefs: could not write " + file.string() + ": " + error);
        return false;
    }
    // Cleared only after a successful write, so the next Save tries again after a failure.
    s.dirty = false;
    return true;
}

fs::path Prefs::FilePath() { return CurrentFile(); }

void Prefs::SetFilePath(const fs::path& file)
{
    auto& s = S();
    s.file = file;
    // Unread entries of the old file stay in memory until EnsureLoaded clears them. They cannot
    // reach the new file, because Save writes nothing while loaded is false.
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

void Prefs::Reload()
{
    auto& s = S();
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

} // namespace engine
