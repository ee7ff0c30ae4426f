#pragma once

#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/ui/Font.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

// How a text is laid out.
struct TextGenerationSettings {
    Font* font = nullptr;
    float fontSize = 14.0f;
    // Multiplies the font's distance between lines.
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Breaks lines at the rectangle's width (at spaces; inside a word only
    // when the word alone is too wide); otherwise lines run over.
    bool wrap = true;
    // Leaves out the lines that do not fit the rectangle's height.
    bool truncateVertical = false;
    // Picks the largest whole size from minSize to maxSize at which the text
    // fits the rectangle (minSize when none does); fontSize is then unused.
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    Color color = Color::White();
    // Screen pixels per canvas unit: glyphs are drawn at this resolution.
    float pixelsPerUnit = 1.0f;
};

// Lays out text in a font: line breaking, alignment and best fit, and the
// glyph quads of the result.
class TextGenerator {
public:
    struct Line {
        size_t start = 0; // code point index of the first character
        size_t end = 0;   // one past the last drawn character
        float width = 0.0f;
    };

    // Lines of `text` at a size with lines at most maxWidth wide (infinity
    // for no wrapping). Hard line breaks ('\n') always break.
    static std::vector<Line> BreakLines(const std::u32string& text, const Font& font, float size, float maxWidth);
    // The width and height the text takes at a size.
    static glm::vec2 Measure(const std::u32string& text, const Font& font, float size, float lineSpacing, float maxWidth);
    // The size best fit picks for a rectangle.
    static int FitSize(const std::u32string& text, const TextGenerationSettings& settings, const glm::vec2& extents);

    struct Result {
        float fontSize = 0.0f;
        int lineCount = 0;
        // Characters drawn (spaces and unknown characters included).
        int characterCount = 0;
        glm::vec2 size{0.0f};
    };
    // Appends the glyph quads (uv0 in the font's atlas) laid out in `rect`.
    static Result Populate(const std::string& text, const TextGenerationSettings& settings, const Rect& rect, VertexHelper& vh);
};

} // namespace engine
