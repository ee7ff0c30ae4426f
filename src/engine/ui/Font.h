#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/UICanvas.h"

namespace engine {

// A TrueType font loaded from the resources, with one glyph atlas: glyphs
// are drawn into the atlas the first time they are asked for at a pixel
// size. The atlas is a run-time picture (white, coverage in alpha) whose
// version rises whenever glyphs are added; when it is full it grows (or,
// at its largest, starts over), which moves the glyphs already in it: the
// atlas generation then rises and meshes made from it must be made again.
// Texture coordinates have v = 0 at the atlas's bottom row.
class Font {
public:
    struct Glyph {
        // Pen advance and the quad's lower-left corner relative to the pen
        // on the baseline, y up, in pixels of the asked size.
        float advance = 0.0f;
        glm::vec2 offset{0.0f};
        glm::vec2 size{0.0f};
        // u0, v0, u1, v1 in the atlas.
        glm::vec4 uv{0.0f};
    };

    // Loads (once; later calls share it) a .ttf from the resources; nullptr
    // with an error logged when it is missing or not a font.
    static std::shared_ptr<Font> Load(std::string_view resourcePath);
    // A font made from the bytes of a .ttf; nullptr when they are not a font.
    static std::shared_ptr<Font> FromBytes(std::vector<uint8_t> bytes, std::string name);
    // Forgets the fonts loaded by path (fonts in use stay alive).
    static void ClearCache();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }

    // Vertical metrics at a size (pixels per em), y up: ascent above the
    // baseline, descent below it (negative), and the distance between lines.
    float Ascent(float size) const;
    float Descent(float size) const;
    float LineHeight(float size) const;
    // Horizontal metrics without drawing anything.
    float Advance(char32_t codepoint, float size) const;
    float Kerning(char32_t left, char32_t right, float size) const;
    bool HasGlyph(char32_t codepoint) const;

    // The glyph at a whole pixel size, drawn into the atlas when new.
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);

    std::shared_ptr<const UITexture> atlas() const { return atlas_; }
    uint64_t atlasGeneration() const { return generation_; }
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }

private:
    Font() = default;
    bool Init(std::vector<uint8_t> bytes, std::string name);
    bool Place(int w, int h, int& x, int& y);
    void Grow();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::shared_ptr<UITexture> atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    // Horizontal metrics in font units, looked up once.
    mutable std::unordered_map<char32_t, int> advances_;
    mutable std::unordered_map<uint64_t, int> kerning_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    uint64_t generation_ = 0;
};

// Decodes UTF-8 into code points; broken sequences read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

} // namespace engine
