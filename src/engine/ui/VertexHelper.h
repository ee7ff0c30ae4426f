#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/UICanvas.h"

namespace engine {

// The mesh a graphic builds: vertices (position, colour, two UV sets,
// normal, tangent) and triangles by vertex index.
class VertexHelper {
public:
    void Clear()
    {
        vertices_.clear();
        indices_.clear();
    }

    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(const glm::vec3& position, const Color& color, const glm::vec2& uv0, const glm::vec2& uv1 = glm::vec2(0.0f),
                 const glm::vec3& normal = {0.0f, 0.0f, -1.0f}, const glm::vec4& tangent = {1.0f, 0.0f, 0.0f, -1.0f});
    // Indices must name vertices already added.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Four corners in order round the quad: two triangles.
    void AddUIVertexQuad(const std::array<UIVertex, 4>& quad);
    // Appends vertices and triangles whose indices count from the first new vertex.
    void AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<uint32_t>& indices);

    // Reads and replaces one vertex (for mesh modifiers).
    UIVertex GetUIVertex(int index) const { return vertices_.at(static_cast<size_t>(index)); }
    void SetUIVertex(const UIVertex& v, int index) { vertices_.at(static_cast<size_t>(index)) = v; }

    std::vector<UIVertex>& vertices() { return vertices_; }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    std::vector<uint32_t>& indices() { return indices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    // Moves the mesh into a draw item (the helper is left empty).
    void FillDrawItem(UIDrawItem& item);

private:
    std::vector<UIVertex> vertices_;
    std::vector<uint32_t> indices_;
};

} // namespace engine
