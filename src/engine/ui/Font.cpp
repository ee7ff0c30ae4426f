/*
 * Checks a TrueType file, hands it to stb_truetype and serves metrics and glyph pictures from it.
 * Load shares live fonts by path and goes through FromBytes to Init, which must succeed before
 * metrics or glyphs are asked for. Advances and kerning are cached in font units and scaled on
 * each call. On a miss GetGlyph asks Place for room, calls Grow while there is none, writes the
 * coverage into the atlas's alpha and remembers the result.
 */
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
// Empty pixels kept between glyphs and at the atlas edges, so that texture filtering does not pick
// up a neighbour.
constexpr int Padding = 1;

// Weak pointers let a font die with its last user; Load then replaces the expired entry. The
// transparent comparator allows lookup by string_view without building a string.
std::map<std::string, std::weak_ptr<Font>, std::less<>>& Cache()
{
    static std::map<std::string, std::weak_ptr<Font>, std::less<>> cache;
    return cache;
}

// Size in the upper half, code point in the lower: 'A' (0x41) at size 16 gives 0x1000000041.
uint64_t Key(char32_t cp, int size) { return (static_cast<uint64_t>(size) << 32) | static_cast<uint64_t>(cp); }

// Font files are big-endian. Neither reader checks bounds, so callers must first know that the
// bytes are there.
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint32_t>(b[at] << 8 | b[at + 1]); }
uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | static_cast<uint32_t>(b[at + 3]);
}

// The font reader trusts the offsets in the file, so a damaged or truncated
// file is checked first: every table lies inside the file, the tables it
// reads are there and long enough, and the glyph locations stay inside the
// glyph table. "" when the font can be read, else what is wrong.
std::string CheckTables(const std::vector<uint8_t>& b)
{
    if (b.size() < 12)
        return "too short for a font";
    const uint32_t version = Be32(b, 0);
    if (version != 0x00010000u && version != 0x74727565u /* 'true' */)
        return "not a TrueType font";
    const size_t count = Be16(b, 4);
    if (12 + count * 16 > b.size())
        return "its table directory is cut short";
    struct Table {
        size_t offset = 0;
        size_t length = 0;
        bool found = false;
    };
    std::map<std::string, Table> tables;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 12 + i * 16;
        const std::string tag(reinterpret_cast<const char*>(&b[at]), 4);
        const size_t offset = Be32(b, at + 8);
        const size_t length = Be32(b, at + 12);
        // Comparing with what remains after the offset avoids a sum that could wrap where size_t
        // has 32 bits.
        if (offset > b.size() || length > b.size() - offset)
            return "table \"" + tag + "\" lies beyond the end of the file";
        tables[tag] = {offset, length, true};
    }
    // The minimum lengths cover the fixed fields read further down, such as the two bytes at
    // offset 50 of "head" and at offset 34 of "hhea".
    const std::pair<const char*, size_t> needed[] = {{"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 4},
                                                     {"loca", 2}, {"glyf", 0},  {"maxp", 6}};
    for (const auto& [tag, minimum] : needed) {
        const Table& t = tables[tag];
        if (!t.found || t.length < minimum)
            return std::string("table \"") + tag + "\" is missing or too short";
    }
    const Table& head = tables["head"];
    const Table& maxp = tables["maxp"];
    const Table& loca = tables["loca"];
    const Table& glyf = tables["glyf"];
    const Table& hhea = tables["hhea"];
    const Table& hmtx = tables["hmtx"];
    const Table& cmap = tables["cmap"];
    const size_t glyphs = Be16(b, maxp.offset + 4);
    const bool longOffsets = Be16(b, head.offset + 50) != 0;
    // There is one location more than there are glyphs, as each glyph ends where the next begins
    // and the last needs an end too.
    if (loca.length < (glyphs + 1) * (longOffsets ? 4 : 2))
        return "table \"loca\" is cut short";
    for (size_t g = 0; g <= glyphs; ++g) {
        // Short locations are stored halved: an entry of 100 means byte 200.
        const size_t at = longOffsets ? Be32(b, loca.offset + g * 4) : Be16(b, loca.offset + g * 2) * size_t{2};
        if (at > glyf.length)
            return "a glyph lies beyond the glyph table";
    }
    const size_t metrics = Be16(b, hhea.offset + 34);
    if (metrics == 0 || hmtx.length < metrics * 4)
        return "table \"hmtx\" is cut short";
    const size_t subtables = Be16(b, cmap.offset + 2);
    if (cmap.length < 4 + subtables * 8)
        return "table \"cmap\" is cut short";
    for (size_t i = 0; i < subtables; ++i) {
        // Each 8-byte record ends with the offset of its map, counted from the start of "cmap";
        // for the first record that field is at byte 8.
        const size_t at = Be32(b, cmap.offset + 4 + i * 8 + 4);
        if (at + 4 > cmap.length)
            return "a character map lies beyond its table";
        const size_t format = Be16(b, cmap.offset + at);
        // The length field: 16 bits for the older formats, 32 for 12 and 13.
        size_t length = 0;
        if (format >= 8) {
            if (at + 8 > cmap.length)
                return "a character map is cut short";
            length = Be32(b, cmap.offset + at + 4);
        } else {
            length = Be16(b, cmap.offset + at + 2);
        }
        if (length > cmap.length - at)
            return "a character map is cut short";
    }
    return {};
}

} // namespace

// Keeps stb_truetype out of the header. info points into bytes, so bytes must not be changed or
// reallocated once the font is initialised.
struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // Pixels per font unit, with size taken as pixels per em: at 2048 units per em, size 32 gives
    // 1/64.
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
        // Bad lead bytes and sequences cut off by the end of the text skip one byte only, and
        // decoding resumes at the next. E2 82 at the end therefore gives two U+FFFD.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. E2
        // 82 AC starts as 2, becomes 0x82, then 0x20AC.
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point that needs each length. C0 80 decodes to 0, which is below 0x80,
        // so this overlong form is refused, as are surrogates and values above 0x10FFFF.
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
    if (!font)
        return nullptr; // said by the font's own check
    // Only fonts that loaded are stored, so a failed path is tried, and its error logged, again on
    // the next call.
    cache[std::string(resourcePath)] = font;
    return font;
}

std::shared_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, std::string name)
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<Font> font(new Font());
    if (!font->Init(std::move(bytes), std::move(name)))
        return nullptr;
    return font;
}

void Font::ClearCache() { Cache().clear(); }

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

bool Font::Init(std::vector<uint8_t> bytes, std::string name)
{
    impl_ = std::make_unique<Impl>();
    // The bytes settle in their final place before stb_truetype takes a pointer to them below.
    impl_->bytes = std::move(bytes);
    // One line says why a font cannot be used.
    auto refuse = [&name](const std::string& why) {
        Log::Error("font \"" + Log::Printable(name) + "\" cannot be read: " + why);
        return false;
    };
    if (std::string damage = CheckTables(impl_->bytes); !damage.empty())
        return refuse(damage);
    const int offset = stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0);
    if (offset < 0 || static_cast<size_t>(offset) >= impl_->bytes.size())
        return refuse("no font in the file");
    if (!stbtt_InitFont(&impl_->info, impl_->bytes.data(), offset))
        return refuse("not a TrueType font");
    stbtt_GetFontVMetrics(&impl_->info, &impl_->ascent, &impl_->descent, &impl_->lineGap);
    if (impl_->ascent - impl_->descent <= 0)
        return refuse("its line height is not positive");
    // Moved only after the last possible refusal, because refuse reads name by reference.
    name_ = std::move(name);
    atlas_ = std::make_shared<UITexture>();
    atlas_->width = AtlasWidth;
    atlas_->height = AtlasStartHeight;
    atlas_->rgba.assign(static_cast<size_t>(AtlasWidth) * AtlasStartHeight * 4, 0);
    // Empty pixels are white with zero alpha, so filtering across a glyph's edge fades the alpha
    // without darkening the colour.
    for (size_t i = 0; i < atlas_->rgba.size(); i += 4)
        atlas_->rgba[i] = atlas_->rgba[i + 1] = atlas_->rgba[i + 2] = 255;
    atlas_->version = 1;
    return true;
}

float Font::Ascent(float size) const { return impl_->ascent * impl_->ScaleFor(size); }
float Font::Descent(float size) const { return impl_->descent * impl_->ScaleFor(size); }
float Font::LineHeight(float size) const
{
    // Descent is negative, so subtracting it adds its depth: 1900, -500 and a gap of 0 make 2400
    // units, or 37.5 pixels at a scale of 1/64.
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
    // The order of the pair is part of the key, since "AV" and "VA" may kern differently.
    const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
    auto it = kerning_.find(key);
    if (it == kerning_.end())
        it = kerning_.emplace(key, stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))).first;
    return static_cast<float>(it->second) * impl_->ScaleFor(size);
}

bool Font::HasGlyph(char32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0; }

// Packs glyphs left to right on shelves, each as high as its tallest glyph. A first glyph of 10 by
// 12 lands at (1, 1) and the next starts at x = 12; a following shelf would start at y = 14.
// Returns false, with x and y untouched, when there is no room.
bool Font::Place(int w, int h, int& x, int& y)
{
    if (w + 2 * Padding > atlas_->width)
        return false;
    if (shelfX_ + w + Padding > atlas_->width) {
        shelfY_ += shelfHeight_ + Padding;
        shelfX_ = Padding;
        shelfHeight_ = 0;
    }
    // A shelf opened just above stays open when this fails, so the retry after Grow carries on
    // from there.
    if (shelfY_ + h + Padding > atlas_->height)
        return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + Padding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

// Makes room by doubling the height or, at the largest size, by emptying the atlas. Either way
// texture coordinates handed out earlier stop being valid, hence the new generation; the version
// tells users of the picture that its pixels changed.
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
        // Ends the life of every Glyph reference returned by GetGlyph. Only alpha needs clearing,
        // as the colour stays white.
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
    // Clamped before the key is made, so sizes out of range share an entry: 0 is drawn as 1 and
    // 1000 as 512.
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
    // A glyph without pixels, such as a space, takes no atlas room and is stored with its advance
    // and a zero size.
    if (w > 0 && h > 0) {
        int ax = 0, ay = 0;
        bool placed = Place(w, h, ax, ay);
        // Four tries cover the four doublings from 256 to 4096 rows.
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
            // Read after placing, because Grow may have changed the height.
            const float W = static_cast<float>(atlas_->width), H = static_cast<float>(atlas_->height);
            // The bitmap box has y pointing down, so its bottom y1 is negated: a box from -12 to 3
            // is 15 high and its quad starts 3 pixels below the baseline.
            g.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            g.uv = {ax / W, 1.0f - (ay + h) / H, (ax + w) / W, 1.0f - ay / H};
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

} // namespace engine
