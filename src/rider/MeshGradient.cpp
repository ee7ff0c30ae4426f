/*
 * Builds a new mesh from the gradient's colour keys on each ApplyColorGradient call, the first of
 * them from Awake. Vertices are stored in pairs, left then right, so the triangle indices follow
 * from the key's number alone.
 */
#include "rider/MeshGradient.h"

#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void MeshGradient::Awake() { ApplyColorGradient(gradient); }

void MeshGradient::ApplyColorGradient(const engine::Gradient& g)
{
    gradient = g;
    if (!meshFilter)
        meshFilter = GetComponent<engine::MeshFilter>();
    const auto& keys = gradient.colorKeys();
    const size_t n = keys.size();
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    std::vector<engine::Color> colors;
    std::vector<uint32_t> triangles;
    vertices.reserve(2 * n);
    for (size_t j = 0; j < n; ++j) {
        // A key at time 0.25 gives the points (-0.5, -0.25) and (0.5, -0.25). With two keys their
        // texture rows lie at 0 and 0.5, since j is divided by n.
        for (int k = 0; k < 2; ++k) {
            vertices.emplace_back(static_cast<float>(k) - 0.5f, keys[j].time - 0.5f, 0.0f);
            uvs.emplace_back(0.5f * static_cast<float>(k), static_cast<float>(j) / static_cast<float>(n));
            colors.push_back(keys[j].color);
        }
    }
    // Each pair of neighbouring rows gives two triangles, 0,3,2 and 3,0,1 for the first. Writing j
    // + 1 < n keeps an empty gradient from wrapping below zero.
    for (size_t j = 0; j + 1 < n; ++j) {
        const auto i = static_cast<uint32_t>(2 * j);
        triangles.insert(triangles.end(), {i, i + 3, i + 2, i + 3, i, i + 1});
    }
    auto mesh = std::make_shared<engine::Mesh>("MeshGradient");
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    mesh->SetColors(colors);
    mesh->RecalculateNormals();
    if (meshFilter)
        meshFilter->SetSharedMesh(mesh);
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<MeshGradient>("MeshGradient"), true);
}

} // namespace korvan
