#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace korvan {

// A versioned folder in the app's cache folder: <cache>/<name>/<version>.
// When made it deletes every other version folder and every plain file
// lying directly in <cache>/<name>, so changing the version clears old
// contents. The name must be a single folder name (no separators, not "."
// or ".."): the clean-up deletes recursively and must never leave the
// cache folder; a bad name gives a cache that holds nothing.
class FileCache {
public:
    FileCache(std::string name, std::string version);

    const std::string& name() const { return name_; }
    const std::string& version() const { return version_; }
    // False for a refused name: nothing is read or written.
    bool usable() const { return usable_; }
    // <cache>/<name>.
    const std::filesystem::path& cachePath() const { return cachePath_; }
    // <cache>/<name>/<version>.
    std::filesystem::path GetPath() const;

    // Once per object: removes the other versions and loose files (each
    // failed deletion is skipped).
    void Clean();

    // Creates the version folder and opens the file for reading and writing
    // (created when missing), not truncated; nullptr on any error.
    std::unique_ptr<std::fstream> OpenWrite(const std::string& fileName) const;
    // The file's bytes through the handler; false when it cannot be read.
    bool Load(const std::string& fileName, const std::function<bool(const std::vector<uint8_t>&)>& handler) const;
    // Writes the bytes as the whole file (errors swallowed).
    void Store(const std::string& fileName, const std::vector<uint8_t>& bytes) const;

    // A single folder or file name: not empty, no '/', '\\', ':' or NUL, not "." or "..".
    static bool IsPlainName(const std::string& name);

private:
    std::string name_;
    std::string version_;
    std::filesystem::path cachePath_;
    bool usable_ = false;
    bool cleaned_ = false;
};

} // namespace korvan
