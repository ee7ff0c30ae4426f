#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/render/Texture.h"
#include "engine/scene/FieldCodec.h"

namespace engine {

// Draw order bands: lower queues draw first. Opaque queues (below
// Transparent) draw front to back, the rest back to front.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
} // namespace RenderQueue

// How a mesh is drawn: a shader chosen by name and the values it reads.
// Shaders the renderer knows:
//   "Unlit"                 colour × main texture × vertex colour, no light
//   "VertexLit"             vertex colours carry baked light (the course),
//                           × colour × main texture, plus the sun
//   "Lit"                   textured, lit by the sun and the ambient
//   "Transparent"           "Lit" blended by alpha (queue Transparent)
//   "Particles/Additive"    colour × texture × vertex colour, added, unlit
//   "Particles/AlphaBlended" same, blended by alpha
//   "Custom/Skybox"         the sky: a Cubemap in texture "_Tex" (or six
//                           2D faces "_RightTex", "_LeftTex", "_UpTex",
//                           "_DownTex", "_FrontTex", "_BackTex" made into
//                           one), × "_Tint"; drawn behind everything by a
//                           camera clearing to the sky
//   "LensFlare"             additive, screen-facing, faded when hidden
// Skinned meshes use whichever of these with bones added. Unknown names
// draw as "Lit" (with a warning once). Every shader multiplies by the
// global colour (Shader::SetGlobalColor("globalColor", ...)).
//
// Main texture, its offset and scale, and colour have their own members;
// other values are named properties. Materials are shared by the renderers
// that name them: Clone one (or take RendererComponent::material()) before
// changing it for one object only.
class Material {
public:
    Material() = default;
    explicit Material(std::string shader) : shader_(std::move(shader)) {}
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;

    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader);

    Color color = Color::White();
    TextureRef mainTexture;
    glm::vec2 mainTextureOffset{0.0f};
    glm::vec2 mainTextureScale{1.0f};

    // Named values ("_Tint", "_Cutoff", "_FrontTex" ...). "_Color" and
    // "_MainTex" are the members above.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    void SetColor(std::string_view name, const Color& value);
    Color GetColor(std::string_view name, const Color& fallback = Color::White()) const;
    void SetTexture(std::string_view name, TextureRef texture);
    TextureRef GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, TextureRef, std::less<>>& textures() const { return textures_; }

    // -1: the shader's own queue (Transparent for blended shaders, else Geometry).
    int renderQueueOverride = -1;
    int renderQueue() const;
    // Blended by alpha / added (from the shader, or set for one material).
    bool transparent = false;
    bool additive = false;
    bool isBlended() const { return transparent || additive || renderQueue() >= RenderQueue::Transparent; }
    // Drawn with depth test but no depth write and both faces, where the
    // shader does not say otherwise.
    bool doubleSided = false;

    // False when a texture it draws with failed to decode: its users draw
    // nothing rather than garbage.
    bool CanDraw() const;

    std::shared_ptr<Material> Clone() const;

    // A material from JSON: {"shader": ..., "color": ..., "mainTexture":
    // path, "mainTextureOffset": [x, y], "mainTextureScale": [x, y],
    // "renderQueue": n, "transparent": b, "additive": b, "doubleSided": b,
    // "floats": {...}, "colors": {...}, "textures": {name: path}}. nullptr
    // with the reason in *error on a bad field.
    static std::shared_ptr<Material> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    nlohmann::ordered_json ToJson() const;
    // A packaged material (JSON) by resource path, kept per path; nullptr
    // (reason logged and in *error) when missing or bad.
    static std::shared_ptr<Material> Load(std::string_view path, std::string* error = nullptr);
    static void ClearCache();
    const std::string& resourcePath() const { return resourcePath_; }

    // Raised by the setters; bump it after changing a member directly if a
    // cache must notice (the renderer reads members every frame anyway).
    uint64_t version() const { return version_; }
    void MarkModified() { ++version_; }

private:
    std::string shader_ = "Lit";
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, TextureRef, std::less<>> textures_;
    std::string resourcePath_;
    uint64_t version_ = 1;
};

using MaterialRef = std::shared_ptr<Material>;

// Material fields of templates: a packaged material's resource path, an
// inline material object (as FromJson), or null.
template <>
struct FieldCodec<MaterialRef> {
    static std::string TypeName() { return "material"; }
    static void Read(const nlohmann::ordered_json& v, MaterialRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const MaterialRef& v, const FieldWriteContext& context);
    static void Copy(const MaterialRef& from, MaterialRef& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
