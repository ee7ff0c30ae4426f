#pragma once

#include <filesystem>

namespace engine {

// The app's own folders: private data (saves, settings), cache, external
// cache (shared pictures) and temporary files. By default they live under
// the XDG base folders; when a base folder is given (--data-dir, or the
// KORVAN_DATA_DIR environment variable) all four live under it. Each getter
// creates its folder when missing.
class AppFolders {
public:
    static void SetBase(const std::filesystem::path& base);
    // Back to the defaults (environment and XDG).
    static void ResetBase();

    static std::filesystem::path Data();
    static std::filesystem::path Cache();
    static std::filesystem::path ExternalCache();
    static std::filesystem::path Temp();
};

} // namespace engine
