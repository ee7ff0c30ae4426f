#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Packaged resources: the files under the content folder, addressed by a
// path relative to it without the file's extension ("Korvan/Datasets/Costumes").
// A path is refused (treated as missing) when it is empty, absolute, contains
// a "." or ".." segment, a backslash, a colon or a NUL, so no resource path
// can reach outside the content folder.
class Resources {
public:
    // The content folder. By default the first of: the KORVAN_CONTENT
    // environment variable, "content" beside the executable or in one of its
    // parent folders.
    static void SetContentRoot(const std::filesystem::path& root);
    static std::filesystem::path ContentRoot();

    static bool IsValidPath(std::string_view path);

    // The file behind a resource path: a file of exactly that name, else the
    // first file in its folder whose name without extension matches, trying
    // the given extensions in order first (".json", ".txt", ...).
    static std::optional<std::filesystem::path> Locate(std::string_view path,
                                                       const std::vector<std::string>& preferredExtensions = {});

    static bool Exists(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path);
    // Missing file or bad JSON give nullopt; the reason goes to *error when given.
    static std::optional<nlohmann::ordered_json> LoadJson(std::string_view path, std::string* error = nullptr);

    // Resource paths (without extension) of the files directly inside a
    // resource folder, sorted by name; empty when the folder is missing.
    static std::vector<std::string> ListFolder(std::string_view folder);

    // The caches that keep loaded assets for later loads (textures,
    // materials, sounds, data assets) register how to drop the assets only
    // they still hold; the dropper returns how many it dropped. The token
    // takes the dropper away again.
    using UnusedDropper = std::function<size_t()>;
    static int RegisterCache(UnusedDropper dropper);
    static void UnregisterCache(int token);

    // Drops every cached asset that nothing outside its cache holds, in
    // passes until none is left (an asset dropped may have held others):
    // the next load of it reads it afresh; assets in use stay cached and
    // shared. Returns how many were dropped. Any thread.
    static size_t UnloadUnusedAssets();
};

} // namespace engine
