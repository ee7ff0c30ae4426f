#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/base/Color.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;

// Which way a line's ribbon faces: towards the camera, or along the
// object's z axis (flat marks on the ground: turn the object so z points up).
enum class LineAlignment { View = 0, TransformZ = 1 };
// Texture u along a ribbon: once over its length, or once per world unit.
enum class LineTextureMode { Stretch = 0, Tile = 1 };

// Ribbons of lines and trails: two vertices per point, `width` apart
// across the line and facing the viewer (texture v 0 on one side, 1 on the
// other), two triangles between neighbouring points, front side to the
// viewer. Several ribbons may go into one mesh.
class LineStrip {
public:
    struct Point {
        glm::vec3 position{0.0f};
        float width = 1.0f;
        Color color = Color::White();
    };

    struct Lists {
        std::vector<glm::vec3> vertices;
        std::vector<glm::vec2> uv;
        std::vector<Color32> colors;
        std::vector<uint32_t> indices;
    };

    // Appends one ribbon (nothing for fewer than two distinct points).
    // `facing`: with View alignment the eye position, with TransformZ the
    // direction the ribbon's front faces.
    static void Append(std::span<const Point> points, LineAlignment alignment, const glm::vec3& facing,
                       LineTextureMode textureMode, Lists& out);
    static void ToMesh(Lists&& lists, Mesh& mesh);

    // One mesh per camera drawing a ribbon (kept while they draw), whose
    // addresses stay put until the camera stops drawing.
    class CameraMeshes {
    public:
        Mesh& For(const Camera* camera, uint64_t frame);

    private:
        struct Slot {
            const Camera* camera = nullptr;
            uint64_t frame = 0;
            Mesh mesh;
        };
        std::vector<std::unique_ptr<Slot>> slots_;
    };
};

} // namespace engine
