#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A packed asset container: named assets (resource paths, as packaged
// resources are named) in one file, read one at a time. The file is ours:
//   "KVPACK1\n", a 32-bit little-endian length, that many bytes of a JSON
//   index {"entries": [{"name": ..., "offset": ..., "size": ...}]} (offsets
//   from the end of the index), then the assets' bytes.
// Opening reads and checks the index only (every entry inside the file, a
// valid resource path, named once); a damaged or foreign file does not open.
class AssetPack {
public:
    static constexpr const char* MAGIC = "KVPACK1\n";
    static constexpr size_t MAX_INDEX_BYTES = size_t{1} << 20;
    static constexpr size_t MAX_ENTRIES = 4096;

    struct Entry {
        uint64_t offset = 0;
        uint64_t size = 0;
    };

    // Nullptr (with the reason) when the file is missing or not a pack.
    static std::shared_ptr<const AssetPack> Open(const std::filesystem::path& file, std::string* error = nullptr);
    // The bytes of a pack holding these assets (tools and tests).
    static std::vector<uint8_t> Build(const std::map<std::string, std::vector<uint8_t>>& assets);

    const std::filesystem::path& file() const { return file_; }
    std::vector<std::string> Names() const;
    bool Contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }
    // The asset's bytes; none for a name the pack does not hold or a file
    // that changed under it.
    std::optional<std::vector<uint8_t>> Read(std::string_view name) const;
    std::optional<std::string> ReadText(std::string_view name) const;

private:
    std::filesystem::path file_;
    uint64_t dataStart_ = 0;
    std::map<std::string, Entry, std::less<>> entries_;
};

} // namespace engine
