/*
 * Collects vertices and triangle indices for one mesh and hands both over to a draw item. The
 * methods that take indices from callers check them first and throw before changing the mesh.
 */
#include "engine/ui/VertexHelper.h"

#include <stdexcept>
#include <string>

namespace engine {

void VertexHelper::AddVert(const glm::vec3& position, const Color& color, const glm::vec2& uv0, const glm::vec2& uv1,
                           const glm::vec3& normal, const glm::vec4& tangent)
{
    vertices_.push_back(UIVertex{position, color, uv0, uv1, normal, tangent});
}

void VertexHelper::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    const size_t n = vertices_.size();
    if (a >= n || b >= n || c >= n)
        throw std::out_of_range("VertexHelper::AddTriangle: index beyond the " + std::to_string(n) + " vertices");
    indices_.insert(indices_.end(), {a, b, c});
}

void VertexHelper::AddUIVertexQuad(const std::array<UIVertex, 4>& quad)
{
    const auto start = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), quad.begin(), quad.end());
    // Splits along the diagonal from the first to the third corner. With 8 vertices present the
    // indices are 8, 9, 10 and 10, 11, 8.
    indices_.insert(indices_.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& vertices, const std::vector<uint32_t>& indices)
{
    const auto start = static_cast<uint32_t>(vertices_.size());
    // Checks all indices before appending, so a throw leaves the mesh as it was.
    for (uint32_t i : indices) {
        if (i >= vertices.size())
            throw std::out_of_range("VertexHelper::AddUIVertexStream: index beyond the stream's vertices");
    }
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (uint32_t i : indices)
        indices_.push_back(start + i);
}

void VertexHelper::FillDrawItem(UIDrawItem& item)
{
    // Swapping avoids copying; Clear then drops whatever the item held before.
    item.vertices.swap(vertices_);
    item.indices.swap(indices_);
    Clear();
}

} // namespace engine
