#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/render/ImageDecoder.h"
#include "engine/scene/FieldCodec.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

// A 2D picture: RGBA8 pixels in CPU memory (rows from the bottom up, as GL
// reads them) and the GPU copy the renderer makes on first use and remakes
// after any change (`version` rises with each). A texture whose file could
// not be decoded keeps no pixels and is not `valid()`: whatever draws with
// it draws nothing, so a bad file hides its user instead of showing garbage.
class Texture {
public:
    Texture() = default;
    // width × height pixels of one colour (sizes below 1 are taken as 1).
    Texture(int width, int height, Color32 fill = Color32{255, 255, 255, 255});
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;

    int width() const { return width_; }
    int height() const { return height_; }
    glm::vec2 texelSize() const;
    // Has pixels the renderer can use (false for a picture that failed to decode).
    virtual bool valid() const { return width_ > 0 && height_ > 0 && !pixels_.empty(); }
    // Why it is not valid ("" when it is).
    const std::string& error() const { return error_; }
    // The packaged resource it came from; empty for textures made in code.
    const std::string& resourcePath() const { return resourcePath_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    // Mip levels are made for the GPU copy (and used when filtering is
    // bilinear or trilinear).
    bool mipmaps = true;

    // Pixels, row by row from the bottom.
    const std::vector<Color32>& pixels() const { return pixels_; }
    Color32 GetPixel(int x, int y) const;
    // Outside the picture: ignored. Call Apply after editing.
    void SetPixel(int x, int y, Color32 c);
    // Replaces every pixel; false when the count is not width × height.
    bool SetPixels(std::vector<Color32> pixels);
    // A new size, every pixel cleared to transparent black.
    void Resize(int width, int height);
    // Marks the pixels changed (the GPU copy is remade on next use); also
    // needed after changing filterMode, wrapMode or mipmaps.
    void Apply() { ++version_; }

    // Decodes PNG or JPEG bytes (8-bit, any channel count, made RGBA). On
    // failure (a damaged file, or a size beyond the limits) the texture is
    // returned all the same, not valid, with the reason in error() and in
    // one line of the log.
    static std::shared_ptr<Texture> Decode(std::string name, const std::vector<uint8_t>& bytes,
                                           const ImageDecoder::Limits& limits = ImageDecoder::kShipped);
    // A packaged picture by resource path without extension
    // ("Korvan/Base/Textures/Wood"; .png, then .jpg, is preferred). Kept,
    // so every load of a path gives the same texture; a missing or broken
    // file gives a texture that is not valid (never nullptr).
    static std::shared_ptr<Texture> Load(std::string_view path);
    static void ClearCache();

    // Set by the renderer: the GPU copy, dropped with the texture or by ReleaseGpu.
    struct GpuHandle {
        virtual ~GpuHandle() = default;
    };
    std::shared_ptr<GpuHandle> gpu;
    uint64_t gpuVersion = 0;
    uint64_t version() const { return version_; }
    void ReleaseGpu()
    {
        gpu.reset();
        gpuVersion = 0;
    }

protected:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
    std::string error_;
    std::string resourcePath_;
    uint64_t version_ = 1;
};

using TextureRef = std::shared_ptr<Texture>;

// Texture fields of templates: the picture's resource path, or null.
template <>
struct FieldCodec<TextureRef> {
    static std::string TypeName() { return "texture"; }
    static void Read(const nlohmann::ordered_json& v, TextureRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const TextureRef& v, const FieldWriteContext&)
    {
        if (!v || v->resourcePath().empty())
            return nullptr;
        return v->resourcePath();
    }
    static void Copy(const TextureRef& from, TextureRef& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
