#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "course/CombineInstance.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexChannels.h"
#include "course/VertexFilterSettings.h"
#include "course/VertexFilteredMeshInfo.h"
#include "engine/base/Color.h"

namespace engine {
class Mesh;
}

namespace korvan {

class GenerationRules;
class LightBakeParams;

// Theme recolouring of static meshes, and the bake that merges them.
//
// The vertex-filter grammar "Common/VertexFilters/filter_rules" chooses the
// filters of a mesh: the mesh's name is the axiom ("Default" when it has no
// rule of its own), the theme's state labels are the logic state, and every
// symbol names a filter asset in "Common/VertexFilters" (the asset's name
// without a trailing "Filter"); "Snow" whitens upward faces, and a leading
// "+" lets the pass go on past that filter once it matched. Weighted
// choices in this grammar draw from an unseeded generator. Main thread only.
class VertexFilter {
public:
    static constexpr const char* RULES_PATH = "Common/VertexFilters/filter_rules";
    static constexpr const char* FILTER_FOLDER = "Common/VertexFilters";
    // Most vertices in one baked mesh (16-bit indices).
    static constexpr int MAX_BAKE_VERTICES = 65000;

    // Loads the grammar, the snow bit and the filters once.
    static void LoadFilters();
    // Forgets everything loaded (tests and tools that switch content).
    static void Reset();
    // Uses this grammar and these filters in place of the packaged ones.
    static void SetForTesting(std::shared_ptr<GenerationRules> rules,
                              std::map<std::string, VertexFilterSettings, std::less<>> filters);

    static int32_t GetFlags(std::span<const std::string> labels);
    static bool FilterNeedsNormals(int32_t flags);
    static int32_t snowState();
    static const std::map<std::string, VertexFilterSettings, std::less<>>& filters();

    // Recolours in place; normals, when given, has one entry per colour.
    static void ApplyColorFilters(std::string_view name, int32_t rulesState, std::vector<engine::Color>& colors,
                                  const std::vector<glm::vec3>* normals);

    // Merges the instances into one mesh (see the bake cache's format);
    // none when they hold more than MAX_BAKE_VERTICES vertices. The caller
    // names the result.
    static std::optional<VertexFilteredMeshInfo> BakeMesh(std::span<const CombineInstance> instances,
                                                          std::span<const VertexBakeConfig::BakeSource> sources,
                                                          VertexChannels channels, int32_t flags,
                                                          const LightBakeParams* lightParams);

    // A recoloured copy of the mesh named "<name>_rebake", made once per
    // name for the life of the process.
    static std::shared_ptr<engine::Mesh> RebakeMesh(const std::shared_ptr<const engine::Mesh>& mesh, int32_t flags);
    static void ClearRebakedMeshes();

    // One skinned mesh from rigid parts: part i becomes bone i (weight 1),
    // bind poses are the inverses of the parts' transforms. Every part needs
    // vertex colours and normals.
    static std::shared_ptr<engine::Mesh> CreateSkinnedMesh(std::span<const CombineInstance> instances, int32_t flags);
    // Several skinned meshes as one, bones and bind poses concatenated.
    static std::shared_ptr<engine::Mesh> CombineSkinnedMeshes(std::span<const std::shared_ptr<const engine::Mesh>> meshes,
                                                              int32_t flags, VertexChannels channels);
};

} // namespace korvan
