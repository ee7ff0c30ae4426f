/*
 * Turns resource paths into files under one content root and reads them as text, bytes or JSON.
 * The loaders go through Locate, which checks the path's form, tries candidate names in a fixed
 * order and accepts only regular files that resolve to a place inside the root. Apart from that,
 * it keeps a registry of callbacks with which asset caches drop what only they still hold. The
 * root and the registry each have their own mutex.
 */
#include "engine/io/Resources.h"
#include "engine/io/JsonLimits.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
// Guards contentRoot, which stays empty until SetContentRoot or the first ContentRoot call fills
// it.
std::mutex rootMutex;
std::optional<fs::path> contentRoot;

fs::path ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path FindDefaultRoot()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KORVAN_CONTENT"); env && *env)
        return fs::path(env);
    fs::path dir = ExecutableFolder();
    // Looks in the executable's folder and up to five parents. For /a/bin/game that is
    // /a/bin/content, /a/content and /content; the root folder is its own parent, which ends the
    // walk early.
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        std::error_code ec;
        if (fs::is_directory(dir / "content", ec))
            return dir / "content";
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
    return fs::current_path() / "content";
}

struct CacheRegistry {
    std::mutex mutex;
    int nextToken = 1;
    std::map<int, Resources::UnusedDropper> droppers;
};

// Created during the first registration. A static cache that registers in its constructor is
// therefore destroyed before the registry and can still unregister in its destructor.
CacheRegistry& Registry()
{
    static CacheRegistry registry;
    return registry;
}

// Empty parts are kept so that IsValidPath can refuse them: "a//b" gives "a", "" and "b", and "a/"
// gives "a" and "".
std::vector<std::string> Segments(std::string_view path)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        out.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool ReadFile(const fs::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = std::move(ss).str();
    return !in.bad();
}

// Both paths are resolved through symbolic links first, so a link in the content folder that
// points elsewhere is refused. The root itself does not count as inside.
bool Inside(const fs::path& root, const fs::path& file)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(root, ec);
    if (ec)
        return false;
    fs::path f = fs::weakly_canonical(file, ec);
    if (ec)
        return false;
    auto rs = r.native();
    auto fsn = f.native();
    // The separator check keeps a sibling with a longer name out: /x/content2/a starts with
    // /x/content, but the next character is "2".
    return fsn.size() > rs.size() && fsn.compare(0, rs.size(), rs) == 0 && fsn[rs.size()] == '/';
}
} // namespace

void Resources::SetContentRoot(const fs::path& root)
{
    std::lock_guard lock(rootMutex);
    contentRoot = root;
}

fs::path Resources::ContentRoot()
{
    std::lock_guard lock(rootMutex);
    if (!contentRoot)
        contentRoot = FindDefaultRoot();
    return *contentRoot;
}

bool Resources::IsValidPath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (char c : path)
        if (c == '\\' || c == '\0' || c == ':')
            return false;
    for (const auto& seg : Segments(path))
        if (seg.empty() || seg == "." || seg == "..")
            return false;
    return true;
}

std::optional<fs::path> Resources::Locate(std::string_view path, const std::vector<std::string>& preferredExtensions)
{
    if (!IsValidPath(path))
        return std::nullopt;
    const fs::path root = ContentRoot();
    const fs::path base = root / fs::path(std::string(path));
    std::error_code ec;
    const fs::path folder = base.parent_path();
    // The whole last segment, dots included. Extensions are appended and not swapped in, so "a.b"
    // with ".json" looks for "a.b.json".
    const std::string stem = base.filename().string();

    auto accept = [&](const fs::path& candidate) -> std::optional<fs::path> {
        std::error_code e;
        if (fs::is_regular_file(candidate, e) && Inside(root, candidate))
            return candidate;
        return std::nullopt;
    };

    // Order decides between files of the same name. Loading "Costumes" as JSON tries
    // Costumes.json, then a file named just Costumes, then any other extension in sorted order.
    for (const auto& ext : preferredExtensions)
        if (auto hit = accept(folder / (stem + ext)))
            return hit;
    if (auto hit = accept(base))
        return hit;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        // Only the last extension is cut off, so Costumes.v2.json answers to "Costumes.v2" and not
        // to "Costumes".
        if (p.has_extension() && p.stem().string() == stem)
            matches.push_back(p);
    }
    // Directory iteration has no fixed order; sorting makes the same file win on every run.
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches)
        if (auto hit = accept(m))
            return hit;
    return std::nullopt;
}

bool Resources::Exists(std::string_view path)
{
    return Locate(path).has_value();
}

std::optional<std::string> Resources::LoadText(std::string_view path)
{
    auto file = Locate(path, {".txt", ".json", ".rules"});
    if (!file)
        return std::nullopt;
    std::string text;
    if (!ReadFile(*file, text))
        return std::nullopt;
    return text;
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path)
{
    auto file = Locate(path, {".bytes"});
    if (!file)
        return std::nullopt;
    std::string text;
    if (!ReadFile(*file, text))
        return std::nullopt;
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<nlohmann::ordered_json> Resources::LoadJson(std::string_view path, std::string* error)
{
    auto file = Locate(path, {".json"});
    if (!file) {
        if (error)
            *error = "resource not found: " + std::string(path);
        return std::nullopt;
    }
    std::string text;
    if (!ReadFile(*file, text)) {
        if (error)
            *error = "cannot read resource: " + std::string(path);
        return std::nullopt;
    }
    auto json = engine::JsonLimits::Parse<nlohmann::ordered_json>(text);
    // Also reached when the document nests deeper than the default cap of JsonLimits; the message
    // is the same in both cases.
    if (json.is_discarded()) {
        if (error)
            *error = "bad JSON in resource: " + std::string(path);
        return std::nullopt;
    }
    return json;
}

std::vector<std::string> Resources::ListFolder(std::string_view folder)
{
    std::vector<std::string> out;
    if (!IsValidPath(folder))
        return out;
    const fs::path root = ContentRoot();
    const fs::path dir = root / fs::path(std::string(folder));
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !Inside(root, dir))
        return out;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        std::string name = entry.path().stem().string();
        std::string full = std::string(folder) + "/" + name;
        // Costumes.json and Costumes.txt share one resource path, which is listed once.
        if (std::find(out.begin(), out.end(), full) == out.end())
            out.push_back(full);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int Resources::RegisterCache(UnusedDropper dropper)
{
    CacheRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    // Tokens count up and are not handed out again, so unregistering an old one cannot remove
    // another cache's dropper.
    const int token = r.nextToken++;
    r.droppers.emplace(token, std::move(dropper));
    return token;
}

void Resources::UnregisterCache(int token)
{
    CacheRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    r.droppers.erase(token);
}

size_t Resources::UnloadUnusedAssets()
{
    size_t total = 0;
    // Repeats until a pass drops nothing. If a cached material holds a cached texture, the first
    // pass may free only the material, the next one the texture, and a last one finds nothing and
    // returns 2.
    while (true) {
        // A copy: a dropped asset's destructor may reach a cache that
        // registers or unregisters.
        std::vector<UnusedDropper> droppers;
        {
            // The lock ends with this block, before any dropper runs; the mutex is not recursive,
            // so registering from inside a dropper would otherwise lock it twice.
            CacheRegistry& r = Registry();
            std::lock_guard lock(r.mutex);
            for (const auto& [token, dropper] : r.droppers)
                droppers.push_back(dropper);
        }
        size_t dropped = 0;
        // An empty dropper counts as zero, since calling an empty std::function throws.
        for (const UnusedDropper& drop : droppers)
            dropped += drop ? drop() : 0;
        total += dropped;
        if (dropped == 0)
            return total;
    }
}

} // namespace engine
