/*
 * Builds three kinds of mesh in one pattern: fill the position, normal, UV and index data, hand
 * them to a new Mesh, then recalculate the bounds, which needs the vertices to be set first. Each
 * call makes a fresh mesh, so changing one result leaves the others as they are.
 */
#include "engine/render/Primitives.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace engine {

std::shared_ptr<Mesh> Primitives::Cube(float size)
{
    auto m = std::make_shared<Mesh>("Cube");
    const float h = size * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<glm::vec3> pos;
    std::vector<glm::vec3> nrm;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    for (const glm::vec3& n : normals) {
        // u is the face's right and v its up as seen from outside: for the +x face they come out
        // as +z and +y. The y faces need a fixed u, because +y crossed with a parallel normal is
        // zero and cannot be normalised.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::normalize(glm::cross(glm::vec3(0, 1, 0), n)) * -1.0f;
        const glm::vec3 v = glm::cross(u, n);
        const glm::vec3 c = n * h;
        // Faces share no corners, since each needs its own normal; base runs 0, 4, ... 20.
        const auto base = static_cast<uint32_t>(pos.size());
        const glm::vec3 corners[4] = {c - u * h - v * h, c - u * h + v * h, c + u * h + v * h, c + u * h - v * h};
        const glm::vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            pos.push_back(corners[i]);
            nrm.push_back(n);
            uv.push_back(uvs[i]);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            idx.push_back(base + i);
    }
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(idx));
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Primitives::Quad(float size)
{
    auto m = std::make_shared<Mesh>("Quad");
    const float h = size * 0.5f;
    m->SetVertices({{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Primitives::Plane(float size, int divisions)
{
    auto m = std::make_shared<Mesh>("Plane");
    // At least one cell, which also keeps the divisions by d from dividing by zero.
    const int d = std::max(1, divisions);
    std::vector<glm::vec3> pos;
    std::vector<glm::vec3> nrm;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    for (int z = 0; z <= d; ++z) {
        for (int x = 0; x <= d; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(d);
            const float fz = static_cast<float>(z) / static_cast<float>(d);
            pos.push_back({(fx - 0.5f) * size, 0.0f, (fz - 0.5f) * size});
            nrm.push_back({0, 1, 0});
            uv.push_back({fx, fz});
        }
    }
    // A line of d cells has d + 1 vertices. With d = 10, row is 11, and the cell at x = 2, z = 1
    // starts at a = 13 and uses 24, 25 and 14.
    const auto row = static_cast<uint32_t>(d + 1);
    for (uint32_t z = 0; z < static_cast<uint32_t>(d); ++z) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(d); ++x) {
            const uint32_t a = z * row + x;
            // Seen from above (+y, x right, z away): a, a+row, a+row+1 runs clockwise.
            for (uint32_t i : {a, a + row, a + row + 1, a, a + row + 1, a + 1})
                idx.push_back(i);
        }
    }
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(idx));
    m->RecalculateBounds();
    return m;
}

} // namespace engine
