#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "course/FileCache.h"
#include "course/VertexChannels.h"
#include "course/VertexFilteredMeshInfo.h"
#include "engine/base/Color.h"

namespace engine {
class Material;
class Mesh;
}

namespace korvan {

// Which source materials are merged into which target material when static
// meshes are baked, which channels the merged meshes carry, and the baked
// meshes themselves: those of the current theme in memory, those of other
// themes put aside (stashed), and the per-theme cache file
// "<cache>/<asset name>/<cacheVersion>a/<theme>.vfm" that keeps them across
// program runs.
//
// The cache file is a sequence of groups with no header:
//   string key (the bake name), u8 count (0: no mesh list),
//   count entries, each a single 0x00 (no mesh) or a VertexFilteredMeshInfo record.
// Reading stops at the first damaged record and keeps the complete groups
// before it; the first append after a read cuts the file back to the end of
// the last complete group. Main thread only.
//
// Asset format (JSON):
//   {"name": "SectionBake", "cacheVersion": "3",
//    "bakeGroups": [{"sources": [{"material": "Street", "light": true, "tint": true,
//                                 "offsetUVs": false, "color": [r, g, b, a],
//                                 "textureScale": [1, 1], "textureOffset": [0, 0]}],
//                    "target": {"material": "Baked_Opaque", "outputColors": true,
//                               "outputNormals": false, "outputUVs": false}}]}
// A source names its material by resource path; the bake reads the
// material's colour and main texture scale and offset (the source's own
// values stand in when the material is not among the packaged resources).
class VertexBakeConfig {
public:
    static constexpr const char* CACHE_FORMAT = "a";
    static constexpr const char* FILE_EXTENSION = ".vfm";

    using MeshList = std::vector<std::shared_ptr<engine::Mesh>>;
    using InfoList = std::vector<std::optional<VertexFilteredMeshInfo>>;

    struct BakeSource {
        std::string material;
        engine::Color color = engine::Color::White();
        glm::vec2 textureScale{1.0f, 1.0f};
        glm::vec2 textureOffset{0.0f, 0.0f};
        bool light = true;
        bool tint = false;
        bool offsetUVs = false;
    };
    struct BakeTarget {
        std::string material;
        bool outputColors = true;
        bool outputNormals = false;
        bool outputUVs = false;
    };
    struct BakeGroup {
        std::vector<BakeSource> sources;
        BakeTarget target;
        VertexChannels GetOutputChannels() const;
    };

    VertexBakeConfig() = default;
    ~VertexBakeConfig();
    VertexBakeConfig(const VertexBakeConfig&) = delete;
    VertexBakeConfig& operator=(const VertexBakeConfig&) = delete;

    // Asset data.
    std::string name;
    std::string cacheVersion;
    std::vector<BakeGroup> bakeGroups;

    // Reads the asset's fields; false with the reason on a bad value.
    bool LoadJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    // The asset at a resource path, loaded once and enabled; nullptr when missing or bad.
    static VertexBakeConfig* FromResource(std::string_view path);
    // Drops the assets kept by FromResource (tests and tools).
    static void ClearLoaded();

    // Joins the set of configs: saves and forgets the theme when nothing is
    // held, makes the cache folder (cleaning other versions) and rebuilds
    // the material lookup. A material named by two sources stops the lookup
    // there (an error of the asset).
    void Enable();
    // Unloads everything and leaves the set.
    void Disable();

    void Load(std::string_view themeName);
    // Loads themeName first when given and not current; then the bake name's meshes.
    bool TryGetMeshes(std::string_view themeName, std::string_view bakeName, MeshList*& meshes);
    // Appends the infos to the current theme's cache file (failures
    // ignored; infos == nullptr writes an entry without a mesh list) and
    // keeps the meshes under bakeName unless it is there already.
    void AddMeshes(std::string_view themeName, std::string_view bakeName, const InfoList* infos, MeshList meshes);
    // Group and source index of a source material; -1, -1 for an unknown one.
    void GetBakeSource(std::string_view material, int& group, int& source) const;
    // The same for a renderer's material (known by its resource path, else its name).
    void GetBakeSource(const engine::Material* material, int& group, int& source) const;
    // The material that draws a group's merged meshes, and its name in bake names.
    std::shared_ptr<engine::Material> TargetMaterial(size_t group) const;
    std::string TargetMaterialName(size_t group) const;

    void Save();
    bool IsSaved() const { return binWriter_ == nullptr; }
    void Unload(std::optional<std::string> unlessTheme);
    void UnloadCurrent();
    void StashTheme();
    bool TryUnstashTheme(const std::string& themeName);
    const std::optional<std::string>& GetCurrentTheme() const { return currentTheme_; }

    static void SaveAllBakes();
    static void UnloadAllBakes(std::optional<std::string> unlessTheme);
    static const std::set<VertexBakeConfig*>& configs() { return configs_; }

    // Inspection.
    int64_t endOfCache() const { return endOfCache_; }
    const FileCache* cache() const { return cache_.get(); }
    const std::map<std::string, MeshList, std::less<>>* bakedMeshes() const
    {
        return bakedMeshes_ ? &*bakedMeshes_ : nullptr;
    }
    bool HasStash(const std::string& themeName) const { return themeStashes_.count(themeName) != 0; }

    // Reads a whole cache file's groups into the current theme; false when
    // it stops before the end (damage, older records).
    bool LoadAllMeshes(const std::vector<uint8_t>& bytes);

private:
    void SaveMeshes(std::string_view key, const InfoList* infos);
    std::string FileName() const;

    static std::set<VertexBakeConfig*> configs_;

    std::unique_ptr<FileCache> cache_;
    std::optional<std::string> currentTheme_;
    std::optional<std::map<std::string, MeshList, std::less<>>> bakedMeshes_;
    int64_t endOfCache_ = -1;
    std::unique_ptr<std::fstream> binWriter_;
    std::map<std::string, std::map<std::string, MeshList, std::less<>>> themeStashes_;
    std::unordered_map<std::string, int32_t> srcLookup_;
    std::vector<std::shared_ptr<engine::Material>> targetMaterials_;
};

} // namespace korvan
