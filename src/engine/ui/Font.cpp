#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {

constexpr int AtlasWidth = 1024;
constexpr int AtlasStartHeight = 256;
constexpr int AtlasMaxHeight = 4096;
constexpr int Padding = 1;

std::map<std::string, std::weak_ptr<Font>, std::less<>>& Cache()
{
    static std::map<std::string, std::weak_ptr<Font>, std::less<>> cache;
    return cache;
}

uint64_t Key(char32_t cp, int size) { return (static_cast<uint64_t>(size) << 32) | static_cast<uint64_t>(cp); }

} // namespace

struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    float ScaleFor(float size) const { return stbtt_ScaleForMappingEmToPixels(&info, size); }
};

std::u32string DecodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (d & 0x3F);
        }
        static const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::shared_ptr<Font> Font::Load(std::string_view resourcePath)
{
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end()) {
        if (auto alive = it->second.lock())
            return alive;
    }
    auto bytes = Resources::LoadBytes(resourcePath);
    if (!bytes) {
        Log::Error("Font: no font at \"" + std::string(resourcePath) + "\"");
        return nullptr;
    }
    auto font = FromBytes(std::move(*bytes), std::string(resourcePath));
    if (!font) {
        Log::Error("Font: \"" + std::string(resourcePath) + "\" is not a TrueType font");
        return nullptr;
    }
    cache[std::string(resourcePath)] = font;
    return font;
}

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, std::string name)
{
    std::shared_ptr<Font> font(new Font());
    if (!font->Init(std::move(bytes), std::move(name)))
        return nullptr;
    return font;
}

void Font::ClearCache() { Cache().clear(); }

Font::~Font() = default;

bool Font::Init(std::vector<uint8_t> bytes, std::string name)
{
    impl_ = std::make_unique<Impl>();
    impl_->bytes = std::move(bytes);
    if (impl_->bytes.size() < 12)
        return false;
    const int offset = stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0);
    if (offset < 0 || static_cast<size_t>(offset) >= impl_->bytes.size())
        return false;
    if (!stbtt_InitFont(&impl_->info, impl_->bytes.data(), offset))
        return false;
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    if (impl_->ascent - impl_->descent <= 0)
        return false;
    name_ = std::move(name);
    atlas_ = std::make_shared<UITexture>();
    atlas_->width = AtlasWidth;
    atlas_->height = AtlasStartHeight;
    atlas_->rgba.assign(static_cast<size_t>(AtlasWidth) * AtlasStartHeight * 4, 0);
    for (size_t i = 0; i < atlas_->rgba.size(); i += 4)
        atlas_->rgba[i] = atlas_->rgba[i + 1] = atlas_->rgba[i + 2] = 255;
    atlas_->version = 1;
    return true;
}

float Font::Ascent(float size) const { return impl_->ascent * impl_->ScaleFor(size); }
float Font::Descent(float size) const { return impl_->descent * impl_->ScaleFor(size); }
float Font::LineHeight(float size) const
{
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->ScaleFor(size);
}

float Font::Advance(char32_t cp, float size) const
{
    auto it = advances_.find(cp);
    if (it == advances_.end()) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &bearing);
        it = advances_.emplace(cp, advance).first;
    }
    return static_cast<float>(it->second) * impl_->ScaleFor(size);
}

float Font::Kerning(char32_t left, char32_t right, float size) const
{
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerning_.find(key);
    if (it == kerning_.end())
        it = kerning_.emplace(key, stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))).first;
    return static_cast<float>(it->second) * impl_->ScaleFor(size);
}

bool Font::HasGlyph(char32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0; }

bool Font::Place(int w, int h, int& x, int& y)
{
    if (w + 2 * Padding > atlas_->width)
        return false;
    if (shelfX_ + w + Padding > atlas_->width) {
        shelfY_ += shelfHeight_ + Padding;
        shelfX_ = Padding;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + Padding > atlas_->height)
        return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + Padding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

void Font::Grow()
{
    ++generation_;
    if (atlas_->height * 2 <= AtlasMaxHeight) {
        // New rows below the old ones: the glyphs keep their pixels but
        // their v coordinates change.
        const int oldHeight = atlas_->height;
        atlas_->height *= 2;
        atlas_->rgba.resize(static_cast<size_t>(atlas_->width) * atlas_->height * 4, 0);
        for (size_t i = static_cast<size_t>(atlas_->width) * oldHeight * 4; i < atlas_->rgba.size(); i += 4)
            atlas_->rgba[i] = atlas_->rgba[i + 1] = atlas_->rgba[i + 2] = 255;
        const float k = static_cast<float>(oldHeight) / static_cast<float>(atlas_->height);
        for (auto& [key, g] : glyphs_) {
            // v measured from the bottom: 1 - row / height.
            g.uv.y = 1.0f - (1.0f - g.uv.y) * k;
            g.uv.w = 1.0f - (1.0f - g.uv.w) * k;
        }
    } else {
        glyphs_.clear();
        for (size_t i = 3; i < atlas_->rgba.size(); i += 4)
            atlas_->rgba[i] = 0;
        shelfX_ = shelfY_ = Padding;
        shelfHeight_ = 0;
    }
    ++atlas_->version;
}

const Font::Glyph& Font::GetGlyph(char32_t cp, int pixelSize)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    const uint64_t key = Key(cp, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end())
        return it->second;
    const float scale = impl_->ScaleFor(static_cast<float>(pixelSize));
    Glyph g;
    g.advance = Advance(cp, static_cast<float>(pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        int ax = 0, ay = 0;
        bool placed = Place(w, h, ax, ay);
        for (int tries = 0; !placed && tries < 4; ++tries) {
            Grow();
            placed = Place(w, h, ax, ay);
        }
        if (placed) {
            std::vector<unsigned char> coverage(static_cast<size_t>(w) * h);
            stbtt_MakeCodepointBitmap(&impl_->info, coverage.data(), w, h, w, scale, scale, static_cast<int>(cp));
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    atlas_->rgba[(static_cast<size_t>(ay + row) * atlas_->width + ax + col) * 4 + 3] =
                        coverage[static_cast<size_t>(row) * w + col];
            ++atlas_->version;
            const float W = static_cast<float>(atlas_->width), H = static_cast<float>(atlas_->height);
            g.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            g.uv = {ax / W, 1.0f - (ay + h) / H, (ax + w) / W, 1.0f - ay / H};
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

} // namespace engine
