/*
 * Recolours mesh vertices with named HSV filters and merges many meshes into one, either as a
 * static bake record or as a skinned mesh. A grammar, run with a mesh's name and a set of state
 * flags, yields the sequence of filters for that mesh, and the merging and rebaking functions pass
 * their colours through this step. Grammar, filters and rebaked meshes sit in one shared state
 * that is filled on first use and kept until it is reset. Static bakes tint before filtering and
 * light afterwards, while the skinned paths only filter. Vertex attributes are appended part by
 * part in the same order as positions, so arrays stay aligned and indices need only a base offset.
 */
#include "course/VertexFilter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "course/GenerationRules.h"
#include "course/LightBakeParams.h"
#include "course/SequenceProducer.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Mesh.h"

namespace korvan {

namespace {

// Shared by all functions here. Once loaded is set, rules must not be null, because the later code
// dereferences it without a check.
struct FilterState {
    std::shared_ptr<GenerationRules> rules;
    int32_t snowState = 0;
    std::map<std::string, VertexFilterSettings, std::less<>> filters;
    bool loaded = false;
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> rebakedMeshes;
};

// A function-local static is built on the first call, so it does not depend on the initialisation
// order of other globals.
FilterState& State()
{
    static FilterState state;
    return state;
}

// Applies the upper 3x3 part of the matrix, which leaves out translation, and brings the results
// back to unit length.
std::vector<glm::vec3> TransformNormals(const engine::Mesh& mesh, const glm::mat4& m)
{
    std::vector<glm::vec3> source = mesh.normals();
    // A normal count that differs from the vertex count means the stored normals can't be paired
    // with vertices. They are recalculated on a copy so that the caller's mesh stays unchanged.
    if (static_cast<int>(source.size()) != mesh.vertexCount()) {
        engine::Mesh copy = mesh;
        copy.RecalculateNormals();
        source = copy.normals();
    }
    const glm::mat3 rot(m);
    for (auto& n : source) {
        const glm::vec3 t = rot * n;
        const float len = glm::length(t);
        // A zero-length normal is kept as it is, since dividing by its length would give NaN.
        n = len > 0.0f ? t / len : t;
    }
    return source;
}

// Returns one colour per vertex. A missing or mismatched colour array is replaced as a whole by
// white, which a later tint turns into the tint colour itself.
std::vector<engine::Color> ColorsOf(const engine::Mesh& mesh)
{
    std::vector<engine::Color> colors = mesh.colors();
    if (static_cast<int>(colors.size()) != mesh.vertexCount())
        colors.assign(static_cast<size_t>(mesh.vertexCount()), engine::Color::White());
    return colors;
}

// Flattens all submeshes into one index list and shifts them to where the mesh's vertices begin in
// the merged arrays. With base 100, the triangle 0, 1, 2 becomes 100, 101, 102, or 100, 102, 101
// when flipped.
void AppendTriangles(const engine::Mesh& mesh, uint32_t base, bool flip, std::vector<uint32_t>& out)
{
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& indices = mesh.GetIndices(s);
        const size_t start = out.size();
        for (uint32_t i : indices)
            out.push_back(i + base);
        if (flip && mesh.GetTopology(s) == engine::MeshTopology::Triangles) {
            // Starting at this submesh's first index leaves triangles appended earlier untouched,
            // and the bound skips an incomplete last triple.
            for (size_t t = start; t + 2 < out.size(); t += 3)
                std::swap(out[t + 1], out[t + 2]);
        }
    }
}

// Clamps first, because converting an out-of-range float to uint8_t is undefined. The fraction is
// cut off, not rounded: 0.5 gives 127.5 and is stored as 127.
uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

} // namespace

void VertexFilter::LoadFilters()
{
    FilterState& s = State();
    if (s.loaded)
        return;
    // Set before any reading, so a failed load is not tried again on each call, only after Reset.
    s.loaded = true;
    std::string error;
    s.rules = GenerationRules::FromResource(RULES_PATH, {}, &error);
    if (!s.rules) {
        engine::Log::Error("VertexFilter: no filter grammar: " + error);
        // An empty grammar stands in so that the calls through rules below still have an object to
        // work on.
        s.rules = std::make_shared<GenerationRules>();
    }
    const std::string snow[] = {"snow"};
    s.snowState = s.rules->GetLogicState(snow);
    for (const auto& path : engine::Resources::ListFolder(FILTER_FOLDER)) {
        auto json = engine::Resources::LoadJson(path, &error);
        if (!json)
            continue; // the grammar text lives here too
        // The key is the last path segment without a trailing "Filter": "RustFilter" is stored as
        // "Rust". A resource named just "Filter" keeps its name, since the length test asks for
        // more than six characters.
        std::string name = path.substr(path.rfind('/') + 1);
        if (name.size() > 6 && name.ends_with("Filter"))
            name.resize(name.size() - 6);
        VertexFilterSettings settings;
        if (!settings.LoadJson(*json, &error)) {
            engine::Log::Error("VertexFilter: \"" + path + "\": " + error);
            continue;
        }
        // emplace does not overwrite, so the first of two filters with the same name stays in use.
        if (!s.filters.emplace(name, settings).second)
            engine::Log::Error("VertexFilter: two filters named \"" + name + "\"");
    }
}

// Drops the rebaked meshes along with grammar and filters. The next call that needs them loads the
// resources again.
void VertexFilter::Reset()
{
    State() = FilterState{};
}

// Marks the state as loaded so that LoadFilters does not replace the given data. The rules must
// not be null. Rebaked meshes already cached are kept.
void VertexFilter::SetForTesting(std::shared_ptr<GenerationRules> rules,
                                 std::map<std::string, VertexFilterSettings, std::less<>> filters)
{
    FilterState& s = State();
    s.rules = std::move(rules);
    const std::string snow[] = {"snow"};
    s.snowState = s.rules->GetLogicState(snow);
    s.filters = std::move(filters);
    s.loaded = true;
}

int32_t VertexFilter::GetFlags(std::span<const std::string> labels)
{
    LoadFilters();
    return State().rules->GetLogicState(labels);
}

// True when the flags share at least one bit with the state mask the grammar gave for the label
// "snow".
bool VertexFilter::FilterNeedsNormals(int32_t flags)
{
    LoadFilters();
    return (flags & State().snowState) != 0;
}

int32_t VertexFilter::snowState()
{
    LoadFilters();
    return State().snowState;
}

const std::map<std::string, VertexFilterSettings, std::less<>>& VertexFilter::filters()
{
    LoadFilters();
    return State().filters;
}

// Rewrites the colours in place. When normals are given, there must be at least one per colour,
// because both are read with the same index.
void VertexFilter::ApplyColorFilters(std::string_view name, int32_t rulesState, std::vector<engine::Color>& colors,
                                     const std::vector<glm::vec3>* normals)
{
    LoadFilters();
    FilterState& s = State();
    // A mesh name without a rule of its own starts from the "Default" rule.
    const std::string_view axiom = s.rules->FindRule(name) ? name : std::string_view("Default");
    SequenceProducer producer(s.rules, axiom, nullptr, rulesState);
    std::vector<const VertexFilterSettings*> list;
    uint32_t keepGoing = 0;
    bool snow = false;
    while (const std::string* symbol = producer.GetNextSymbol()) {
        std::string_view filterName = *symbol;
        // "Snow" is a step applied after the filters, not an entry in the list, and it is ignored
        // when there are no normals to tell which way a vertex faces.
        if (filterName == "Snow") {
            if (normals)
                snow = true;
            continue;
        }
        if (filterName.starts_with('+')) {
            // A leading '+' lets later filters run after this one has matched. The bit is the
            // index the filter gets when pushed below; the modulo keeps the shift within 32 bits.
            keepGoing |= 1u << (list.size() % 32);
            filterName.remove_prefix(1);
        }
        if (auto it = s.filters.find(filterName); it != s.filters.end())
            list.push_back(&it->second);
    }
    // Without a filter in the list the colours keep their values, alpha included, even if "Snow"
    // was produced.
    if (list.empty())
        return;
    for (size_t i = 0; i < colors.size(); ++i) {
        float h, sat, v;
        engine::Color::RGBToHSV(colors[i], h, sat, v);
        // Each filter sees the values left by those before it, and the first match without '+'
        // ends the chain. For the sequence "+A", "B", "C", a match of A goes on to B with the
        // changed colour, and C is reached only if B does not match.
        for (size_t f = 0; f < list.size(); ++f) {
            if (!list[f]->Matches(h, sat, v))
                continue;
            list[f]->ApplyHSV(h, sat, v);
            if ((keepGoing & (1u << (f % 32))) == 0)
                break;
        }
        engine::Color c = engine::Color::HSVToRGB(h, sat, v);
        // The HSV values carry no alpha, so a filtered colour is made opaque.
        c.a = 1.0f;
        // For a unit normal, y above 0.5 means it points less than 60 degrees away from straight
        // up.
        if (snow && (*normals)[i].y > 0.5f) {
            const engine::Color lin = c.linear();
            // Brightness is averaged in linear space, then turned back to gamma and raised by
            // half. Blue is lifted towards 1, which gives dark areas a cold tone: e = 0.5 yields
            // 0.5, 0.5, 0.6. The result may exceed 1; ToByte clamps it in static bakes.
            const float mean = (lin.r + lin.g + lin.b) / 3.0f;
            const float e = 1.5f * engine::Color(mean, mean, mean, 1.0f).gamma().r;
            c = engine::Color(e, e, 0.8f * e + 0.2f, 1.0f);
        }
        colors[i] = c;
    }
}

// Merges the instances into one record with positions already transformed. Each instance's
// subMeshIndex selects its entry in sources. Instances without a mesh are skipped, and channels
// not asked for are left unset in the record.
std::optional<VertexFilteredMeshInfo> VertexFilter::BakeMesh(std::span<const CombineInstance> instances,
                                                             std::span<const VertexBakeConfig::BakeSource> sources,
                                                             VertexChannels channels, int32_t flags,
                                                             const LightBakeParams* lightParams)
{
    LoadFilters();
    int64_t vertexTotal = 0;
    size_t indexTotal = 0;
    for (const auto& inst : instances) {
        if (!inst.mesh)
            continue;
        vertexTotal += inst.mesh->vertexCount();
        for (int s = 0; s < inst.mesh->subMeshCount(); ++s)
            indexTotal += inst.mesh->GetIndices(s).size();
    }
    // Checked before any vertex is copied. A total equal to the limit still passes; a larger one
    // gives no record at all.
    if (vertexTotal > MAX_BAKE_VERTICES)
        return std::nullopt;

    const bool wantNormals = HasChannel(channels, VertexChannels::Normals);
    const bool wantColors = HasChannel(channels, VertexChannels::Colors);
    const bool wantUVs = HasChannel(channels, VertexChannels::UVs);
    VertexFilteredMeshInfo info;
    info.positions.reserve(static_cast<size_t>(vertexTotal));
    std::vector<uint32_t> indices;
    indices.reserve(indexTotal);
    std::vector<glm::vec3> normals;
    std::vector<engine::Color> colors;
    std::vector<glm::vec2> uvs;

    for (const auto& inst : instances) {
        if (!inst.mesh)
            continue;
        const engine::Mesh& mesh = *inst.mesh;
        // Taken before this mesh's positions are added, so it is the index of its first vertex in
        // the merged arrays.
        const auto base = static_cast<uint32_t>(info.positions.size());
        // An index outside sources gives no source. Such a mesh is still merged and filtered, but
        // gets no tint, UV offset or lighting.
        const VertexBakeConfig::BakeSource* source =
            inst.subMeshIndex >= 0 && static_cast<size_t>(inst.subMeshIndex) < sources.size()
                ? &sources[static_cast<size_t>(inst.subMeshIndex)]
                : nullptr;
        for (const auto& p : mesh.vertices())
            info.positions.push_back(glm::vec3(inst.transform * glm::vec4(p, 1.0f)));
        // Computed even when the normals channel is not wanted, because the snow step and the
        // lighting read them.
        const std::vector<glm::vec3> meshNormals = TransformNormals(mesh, inst.transform);
        if (wantNormals)
            normals.insert(normals.end(), meshNormals.begin(), meshNormals.end());
        if (wantUVs) {
            std::vector<glm::vec2> meshUVs = mesh.uv();
            // Missing UVs are filled with zero so that later meshes' UVs stay in step with their
            // positions.
            meshUVs.resize(static_cast<size_t>(mesh.vertexCount()), glm::vec2(0.0f));
            if (source && source->offsetUVs) {
                // Scale comes before offset: a coordinate of 0.5 with scale 2 and offset 0.25
                // becomes 1.25.
                for (auto& uv : meshUVs)
                    uv = uv * source->textureScale + source->textureOffset;
            }
            uvs.insert(uvs.end(), meshUVs.begin(), meshUVs.end());
        }
        if (wantColors) {
            std::vector<engine::Color> meshColors = ColorsOf(mesh);
            // The order matters: tinting first lets the filters match the material's visible
            // colour, and lighting last keeps light and shade from changing which filters match.
            if (source && source->tint) {
                for (auto& c : meshColors)
                    c = c * source->color;
            }
            ApplyColorFilters(mesh.name, flags, meshColors, &meshNormals);
            if (lightParams && source && source->light) {
                for (size_t i = 0; i < meshColors.size(); ++i)
                    meshColors[i] = meshColors[i] * lightParams->CalcLighting(meshNormals[i]);
            }
            colors.insert(colors.end(), meshColors.begin(), meshColors.end());
        }
        // A negative determinant means the transform mirrors the mesh, which reverses its winding,
        // so the triangles are flipped back.
        AppendTriangles(mesh, base, glm::determinant(inst.transform) < 0.0f, indices);
    }

    if (wantNormals)
        info.normals = std::move(normals);
    if (wantUVs)
        info.uvs = std::move(uvs);
    if (wantColors) {
        std::vector<engine::Color32> bytes;
        bytes.reserve(colors.size());
        for (const auto& c : colors)
            bytes.emplace_back(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        info.colors = std::move(bytes);
    }
    info.indicies.reserve(indices.size());
    for (uint32_t i : indices)
        info.indicies.push_back(static_cast<int32_t>(i));
    return info;
}

// Returns a filtered copy of the mesh, made once. The cache key is built from the mesh name alone,
// so flags count only when the copy is made; after ClearRebakedMeshes it is made anew. A null mesh
// gives nullptr.
std::shared_ptr<engine::Mesh> VertexFilter::RebakeMesh(const std::shared_ptr<const engine::Mesh>& mesh, int32_t flags)
{
    LoadFilters();
    if (!mesh)
        return nullptr;
    auto& cache = State().rebakedMeshes;
    const std::string name = mesh->name + "_rebake";
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    std::vector<engine::Color> colors = ColorsOf(*mesh);
    const std::vector<glm::vec3> normals = mesh->normals();
    // Normals are handed on only when there is one per vertex; otherwise the snow step is left
    // out.
    ApplyColorFilters(mesh->name, flags, colors,
                      static_cast<int>(normals.size()) == mesh->vertexCount() ? &normals : nullptr);
    auto made = std::make_shared<engine::Mesh>(name);
    made->SetVertices(mesh->vertices());
    made->SetNormals(normals);
    made->SetColors(colors);
    made->SetUVs(mesh->uv());
    made->SetSubMeshCount(mesh->subMeshCount());
    // Submeshes and their topologies are kept separate here, unlike in the merging functions, so
    // the copy can be drawn with the same material slots.
    for (int s = 0; s < mesh->subMeshCount(); ++s)
        made->SetIndices(s, mesh->GetIndices(s), mesh->GetTopology(s));
    made->RecalculateBounds();
    cache.emplace(name, made);
    return made;
}

// Meshes still held by callers through their shared pointers live on; grammar and filters stay
// loaded.
void VertexFilter::ClearRebakedMeshes()
{
    State().rebakedMeshes.clear();
}

// Joins rigid parts into one skinned mesh in which each instance is a bone. The bones given to the
// renderer must follow the order of the instances.
std::shared_ptr<engine::Mesh> VertexFilter::CreateSkinnedMesh(std::span<const CombineInstance> instances, int32_t flags)
{
    LoadFilters();
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<engine::Color> colors;
    std::vector<engine::BoneWeight> weights;
    std::vector<glm::mat4> bindposes;
    std::vector<uint32_t> indices;
    for (size_t i = 0; i < instances.size(); ++i) {
        const auto& inst = instances[i];
        // Added before the mesh check so that bone i stays instance i even when an instance has no
        // mesh. The inverse takes the transformed vertices back to the part's own space, so a bone
        // placed at inst.transform leaves them where they are. The transform must therefore be
        // invertible.
        bindposes.push_back(glm::inverse(inst.transform));
        if (!inst.mesh)
            continue;
        const engine::Mesh& mesh = *inst.mesh;
        const auto base = static_cast<uint32_t>(positions.size());
        const std::vector<glm::vec3> partNormals = TransformNormals(mesh, inst.transform);
        std::vector<engine::Color> partColors = ColorsOf(mesh);
        ApplyColorFilters(mesh.name, flags, partColors, &partNormals);
        for (int v = 0; v < mesh.vertexCount(); ++v) {
            positions.push_back(glm::vec3(inst.transform * glm::vec4(mesh.vertices()[static_cast<size_t>(v)], 1.0f)));
            engine::BoneWeight w;
            w.boneIndex0 = static_cast<int>(i);
            // Full weight on a single bone makes the part move rigidly with it.
            w.weight0 = 1.0f;
            weights.push_back(w);
        }
        normals.insert(normals.end(), partNormals.begin(), partNormals.end());
        colors.insert(colors.end(), partColors.begin(), partColors.end());
        AppendTriangles(mesh, base, glm::determinant(inst.transform) < 0.0f, indices);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(colors);
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindposes(std::move(bindposes));
    mesh->SetTriangles(std::move(indices));
    mesh->RecalculateBounds();
    return mesh;
}

// Merges meshes that are already skinned, copying their positions untransformed. Bones are
// concatenated in mesh order without merging duplicates, so the renderer's bone list must be
// joined in the same way. Null meshes add no bones.
std::shared_ptr<engine::Mesh> VertexFilter::CombineSkinnedMeshes(std::span<const std::shared_ptr<const engine::Mesh>> meshes,
                                                                 int32_t flags, VertexChannels channels)
{
    LoadFilters();
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<engine::Color> colors;
    std::vector<glm::vec2> uvs;
    std::vector<engine::BoneWeight> weights;
    std::vector<glm::mat4> bindposes;
    std::vector<uint32_t> indices;
    for (const auto& m : meshes) {
        if (!m)
            continue;
        // Read before this mesh's bindposes are added. If the meshes before it brought 3 bones,
        // its bone 0 becomes bone 3.
        const int boneShift = static_cast<int>(bindposes.size());
        bindposes.insert(bindposes.end(), m->bindposes().begin(), m->bindposes().end());
        const auto base = static_cast<uint32_t>(positions.size());
        const size_t count = static_cast<size_t>(m->vertexCount());
        positions.insert(positions.end(), m->vertices().begin(), m->vertices().end());
        if (HasChannel(channels, VertexChannels::Normals)) {
            std::vector<glm::vec3> n = m->normals();
            // Vertices without a normal get one pointing up, which keeps the array aligned with
            // the positions.
            n.resize(count, glm::vec3(0.0f, 1.0f, 0.0f));
            normals.insert(normals.end(), n.begin(), n.end());
        }
        if (HasChannel(channels, VertexChannels::Colors)) {
            std::vector<engine::Color> c = ColorsOf(*m);
            // Passing no normals turns the snow step off for this path.
            ApplyColorFilters(m->name, flags, c, nullptr);
            colors.insert(colors.end(), c.begin(), c.end());
        }
        if (HasChannel(channels, VertexChannels::UVs)) {
            std::vector<glm::vec2> uv = m->uv();
            uv.resize(count, glm::vec2(0.0f));
            uvs.insert(uvs.end(), uv.begin(), uv.end());
        }
        std::vector<engine::BoneWeight> w = m->boneWeights();
        // Padded to one entry per vertex. All four indices are then shifted, whether or not their
        // weights are in use.
        w.resize(count);
        for (auto& bw : w) {
            bw.boneIndex0 += boneShift;
            bw.boneIndex1 += boneShift;
            bw.boneIndex2 += boneShift;
            bw.boneIndex3 += boneShift;
        }
        weights.insert(weights.end(), w.begin(), w.end());
        // No transform is applied here, so the winding stays as it is.
        AppendTriangles(*m, base, false, indices);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices(std::move(positions));
    // An optional channel is set only if it holds data; it stays empty when it was not asked for
    // or no vertices were merged.
    if (!normals.empty())
        mesh->SetNormals(std::move(normals));
    if (!colors.empty())
        mesh->SetColors(colors);
    if (!uvs.empty())
        mesh->SetUVs(std::move(uvs));
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindposes(std::move(bindposes));
    mesh->SetTriangles(std::move(indices));
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace korvan
