/*
 * Encodes a texture's CPU pixels as PNG or JPEG in memory and writes the result to a file. Write
 * picks the format from the extension, encodes, then stores the bytes, so a failure in the first
 * two steps leaves the file on disk untouched. The encoders report failure by returning an empty
 * vector.
 */
#include "engine/render/Screenshot.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/render/Texture.h"
#include "engine/io/AtomicFile.h"

namespace engine {

namespace {
// The stb writers call this with successive pieces of output; context is the vector passed as
// &out.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Rows top first, as files keep them.
std::vector<uint8_t> TopDown(const Texture& t, int channels)
{
    const int w = t.width();
    const int h = t.height();
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
    const auto& px = t.pixels();
    size_t at = 0;
    // Row 0 of the pixels is the bottom of the picture, so rows are copied from h - 1 down to 0.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Color32& c = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            out[at++] = c.r;
            out[at++] = c.g;
            out[at++] = c.b;
            if (channels == 4)
                out[at++] = c.a;
        }
    }
    return out;
}
} // namespace

std::vector<uint8_t> Screenshot::EncodePng(const Texture& t)
{
    std::vector<uint8_t> out;
    // Both tests are needed: a RenderTexture can be valid and still have no CPU pixels.
    if (!t.valid() || t.pixels().empty())
        return out;
    const auto rows = TopDown(t, 4);
    // The last argument is the row stride in bytes, four per pixel with no padding. Partial output
    // is dropped on failure.
    if (!stbi_write_png_to_func(Append, &out, t.width(), t.height(), 4, rows.data(), t.width() * 4))
        out.clear();
    return out;
}

std::vector<uint8_t> Screenshot::EncodeJpg(const Texture& t, int quality)
{
    std::vector<uint8_t> out;
    if (!t.valid() || t.pixels().empty())
        return out;
    // JPEG has no alpha channel, so three channels are copied and alpha is lost.
    const auto rows = TopDown(t, 3);
    if (!stbi_write_jpg_to_func(Append, &out, t.width(), t.height(), 3, rows.data(), std::clamp(quality, 1, 100)))
        out.clear();
    return out;
}

const char* Screenshot::FormatOf(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    // Taking unsigned char matters, as tolower is undefined for negative values other than EOF.
    // This way ".PNG" matches too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png")
        return "PNG";
    if (ext == ".jpg" || ext == ".jpeg")
        return "JPEG";
    // Null marks an unknown extension; the other results are string literals that need no freeing.
    return nullptr;
}

bool Screenshot::Write(const Texture& t, const std::filesystem::path& file, std::string* error, int jpegQuality)
{
    // Always returns false, so a caller can report and leave in one statement; error may be null.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const char* format = FormatOf(file);
    if (!format)
        return fail("cannot tell the picture format of " + file.string() + " (name it .png, .jpg or .jpeg)");
    // Compares the text, not the pointers.
    const bool jpeg = std::string_view(format) == "JPEG";
    const std::vector<uint8_t> bytes = jpeg ? EncodeJpg(t, jpegQuality) : EncodePng(t);
    if (bytes.empty())
        return fail("the picture has no pixels to write");
    // Written beside the target, synced, then moved over it.
    std::string why;
    if (!AtomicFile::Write(file, std::span<const unsigned char>(bytes.data(), bytes.size()), &why))
        return fail(why);
    return true;
}

} // namespace engine
