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

namespace engine {

namespace {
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
    if (!t.valid() || t.pixels().empty())
        return out;
    const auto rows = TopDown(t, 4);
    if (!stbi_write_png_to_func(Append, &out, t.width(), t.height(), 4, rows.data(), t.width() * 4))
        out.clear();
    return out;
}

std::vector<uint8_t> Screenshot::EncodeJpg(const Texture& t, int quality)
{
    std::vector<uint8_t> out;
    if (!t.valid() || t.pixels().empty())
        return out;
    const auto rows = TopDown(t, 3);
    if (!stbi_write_jpg_to_func(Append, &out, t.width(), t.height(), 3, rows.data(), std::clamp(quality, 1, 100)))
        out.clear();
    return out;
}

bool Screenshot::Write(const Texture& t, const std::filesystem::path& file, std::string* error, int jpegQuality)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool jpeg = ext == ".jpg" || ext == ".jpeg";
    const std::vector<uint8_t> bytes = jpeg ? EncodeJpg(t, jpegQuality) : EncodePng(t);
    if (bytes.empty())
        return fail("the picture has no pixels to write");
    // Written beside the target, then moved over it.
    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail("cannot write " + temp.string());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return fail("cannot write " + temp.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail("cannot write " + file.string());
    }
    return true;
}

} // namespace engine
