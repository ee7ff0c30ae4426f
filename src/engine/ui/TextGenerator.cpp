/*
 * Turns a UTF-8 string into textured glyph quads placed inside a rectangle. Populate drives the
 * work: it decodes the text, settles the size, breaks the lines, drops those that overflow if
 * asked, then aligns the rest and appends their quads to the VertexHelper. Best fit goes through
 * FitSize, which tries sizes with Measure, which in turn calls BreakLines, so measuring and
 * drawing share the same line breaks. Layout is done in canvas units; only the glyph images use
 * the pixel size, and they are scaled back to units.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }
} // namespace

// Greedy breaking in one pass: pen is the running width of the line and lastSpace the latest place
// to break it. For "ab cd" with advances of 10, no kerning and maxWidth 35, the 'c' would reach
// 40, so the line ends at the space (index 2, width 20) and the next starts at index 3. With an
// infinite maxWidth only '\n' breaks.
std::vector<TextGenerator::Line> TextGenerator::BreakLines(const std::u32string& text, const Font& font, float size,
                                                           float maxWidth)
{
    std::vector<Line> lines;
    Line line;
    float pen = 0.0f;
    size_t lastSpace = std::u32string::npos;
    char32_t previous = 0;
    // Measures a finished line without its trailing spaces, so that centred and right-aligned text
    // lines up on the visible characters. Kerning restarts at the line's first character, as it
    // does when drawing.
    auto trimmedWidth = [&](size_t start, size_t end) {
        float w = 0.0f;
        char32_t prev = 0;
        while (end > start && IsSpace(text[end - 1]))
            --end;
        for (size_t k = start; k < end; ++k) {
            if (prev)
                w += font.Kerning(prev, text[k], size);
            w += font.Advance(text[k], size);
            prev = text[k];
        }
        return w;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (c == U'\n') {
            line.end = i;
            line.width = trimmedWidth(line.start, i);
            lines.push_back(line);
            line = Line{i + 1, i + 1, 0.0f};
            pen = 0.0f;
            previous = 0;
            lastSpace = std::u32string::npos;
            ++i;
            continue;
        }
        if (c == U'\r') {
            ++i;
            continue;
        }
        const float advance = font.Advance(c, size) + (previous ? font.Kerning(previous, c, size) : 0.0f);
        // A space never forces a break; it may hang past the edge. The test i > line.start keeps
        // at least one character on each wrapped line, so a glyph wider than maxWidth cannot stall
        // the loop.
        if (!IsSpace(c) && pen + advance > maxWidth && i > line.start) {
            size_t breakAt = i;
            size_t next = i;
            // Without a space after the line's first character the word itself is split, and
            // character i opens the next line.
            if (lastSpace != std::u32string::npos && lastSpace > line.start) {
                breakAt = lastSpace;
                next = lastSpace + 1;
            }
            line.end = breakAt;
            line.width = trimmedWidth(line.start, breakAt);
            lines.push_back(line);
            // Spaces at the start of a wrapped line are dropped.
            while (next < text.size() && IsSpace(text[next]))
                ++next;
            line = Line{next, next, 0.0f};
            pen = 0.0f;
            previous = 0;
            lastSpace = std::u32string::npos;
            // Scanning resumes at the new line's start, so characters after the break are measured
            // again with a fresh pen.
            i = next;
            continue;
        }
        if (IsSpace(c))
            lastSpace = i;
        pen += advance;
        previous = c;
        ++i;
    }
    // The last line is added even when it is empty: text ending in '\n' gets an empty final line,
    // and the result holds at least one line.
    line.end = text.size();
    line.width = trimmedWidth(line.start, line.end);
    lines.push_back(line);
    return lines;
}

glm::vec2 TextGenerator::Measure(const std::u32string& text, const Font& font, float size, float lineSpacing, float maxWidth)
{
    if (text.empty())
        return {0.0f, 0.0f};
    const auto lines = BreakLines(text, font, size, maxWidth);
    float w = 0.0f;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    const float h = font.LineHeight(size) * lineSpacing * static_cast<float>(lines.size() - 1) + font.Ascent(size) - font.Descent(size);
    return {w, h};
}

int TextGenerator::FitSize(const std::u32string& text, const TextGenerationSettings& s, const glm::vec2& extents)
{
    // Keeps 1 <= lo <= hi even when the limits are swapped: a minimum of 20 with a maximum of 10
    // searches only size 10.
    int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(lo, s.maxSize);
    if (!s.font)
        return lo;
    auto fits = [&](int size) {
        const glm::vec2 m = Measure(text, *s.font, static_cast<float>(size), s.lineSpacing, s.wrap ? extents.x : INFINITY);
        return m.y <= extents.y + 1e-3f && m.x <= extents.x + 1e-3f;
    };
    if (!fits(lo))
        return lo;
    // Binary search that relies on larger sizes not fitting once a smaller one fails; lo always
    // fits. Rounding mid up is what ends it: with lo 10 and hi 11, rounding down would try 10 for
    // ever.
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

TextGenerator::Result TextGenerator::Populate(const std::string& utf8, const TextGenerationSettings& s, const Rect& rect,
                                              VertexHelper& vh)
{
    Result result;
    if (!s.font || utf8.empty())
        return result;
    Font& font = *s.font;
    const std::u32string text = DecodeUtf8(utf8);
    const float size = s.bestFit ? static_cast<float>(FitSize(text, s, rect.size())) : std::max(1.0f, s.fontSize);
    result.fontSize = size;
    const float maxWidth = s.wrap ? rect.width : INFINITY;
    auto lines = BreakLines(text, font, size, maxWidth);
    const float lineHeight = font.LineHeight(size) * s.lineSpacing;
    const float ascent = font.Ascent(size), descent = font.Descent(size);
    if (s.truncateVertical) {
        size_t fit = 0;
        while (fit < lines.size() && lineHeight * static_cast<float>(fit) + ascent - descent <= rect.height + 1e-3f)
            ++fit;
        lines.resize(fit);
    }
    if (lines.empty())
        return result;
    // Computed after truncation, so vertical alignment places only the lines that remain.
    const float total = lineHeight * static_cast<float>(lines.size() - 1) + ascent - descent;
    // Relies on TextAnchor's order, three columns per row: MiddleRight is 5, giving column 2 and
    // row 1.
    const int column = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    const float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + total * 0.5f : rect.y + total;
    const float ppu = s.pixelsPerUnit > 0.0f && std::isfinite(s.pixelsPerUnit) ? s.pixelsPerUnit : 1.0f;
    const int rasterSize = std::max(1, static_cast<int>(std::lround(size * ppu)));
    // Uses the rounded raster size rather than ppu, so that rounding does not alter the drawn
    // size. Size 14 at 1.5 pixels per unit asks for glyphs of 21 pixels, scaled by 14 / 21.
    const float rasterToUnits = size / static_cast<float>(rasterSize);
    float widest = 0.0f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        widest = std::max(widest, line.width);
        float pen = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - line.width) * 0.5f : rect.xMax() - line.width;
        const float baseline = top - ascent - lineHeight * static_cast<float>(li);
        char32_t previous = 0;
        for (size_t k = line.start; k < line.end; ++k) {
            const char32_t c = text[k];
            if (c == U'\r')
                continue;
            if (previous)
                pen += font.Kerning(previous, c, size);
            const Font::Glyph g = font.GetGlyph(c, rasterSize);
            if (g.size.x > 0.0f && g.size.y > 0.0f) {
                const glm::vec2 p0(pen + g.offset.x * rasterToUnits, baseline + g.offset.y * rasterToUnits);
                const glm::vec2 p1 = p0 + g.size * rasterToUnits;
                // Taken before the corners are added, since the helper may already hold vertices.
                const auto v = static_cast<uint32_t>(vh.currentVertCount());
                vh.AddVert({p0.x, p0.y, 0.0f}, s.color, {g.uv.x, g.uv.y});
                vh.AddVert({p0.x, p1.y, 0.0f}, s.color, {g.uv.x, g.uv.w});
                vh.AddVert({p1.x, p1.y, 0.0f}, s.color, {g.uv.z, g.uv.w});
                vh.AddVert({p1.x, p0.y, 0.0f}, s.color, {g.uv.z, g.uv.y});
                vh.AddTriangle(v, v + 1, v + 2);
                vh.AddTriangle(v + 2, v + 3, v);
            }
            pen += font.Advance(c, size);
            previous = c;
            ++result.characterCount;
        }
    }
    result.lineCount = static_cast<int>(lines.size());
    result.size = {widest, total};
    return result;
}

} // namespace engine
