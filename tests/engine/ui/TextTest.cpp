// Fonts, the glyph atlas and text layout.

#include <algorithm>

#include "engine/io/Resources.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Font;
using engine::Text;
using engine::TextAnchor;

// Follows text from font file to quads. A Font turns characters into glyphs in its atlas,
// TextGenerator breaks and measures lines with that font, and a Text component combines both into
// a draw item that uses the atlas as its picture. Font::Load hands out a shared font, so the atlas
// may already hold glyphs; tests compare versions before and after, or load a private copy with
// Font::FromBytes. Text tests use MakeText, Built and Bounds, with the text's rectangle starting
// at (0, 0).
class TextTest : public uitest::UiFixture {
protected:
    Text* MakeText(const std::string& s, glm::vec2 size)
    {
        auto* c = MakeCanvas();
        auto* t = MakeRect(c->transform(), "text", {0, 0}, size)->gameObject()->AddComponent<Text>();
        t->SetText(s);
        return t;
    }
    const engine::UIDrawItem& Built(Text* t)
    {
        t->Rebuild();
        return t->drawItem();
    }
    static glm::vec4 Bounds(const engine::UIDrawItem& item)
    {
        // The limits start inside out so that the first vertex replaces both. An item without
        // vertices returns them unchanged, with the low corner above the high one.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto& v : item.vertices) {
            lo = glm::min(lo, glm::vec2(v.position));
            hi = glm::max(hi, glm::vec2(v.position));
        }
        return {lo, hi};
    }
};

TEST_F(TextTest, TheShippedFontsLoadOnceAndBadFontsAreRefused)
{
    auto regular = Font::Load(Text::DefaultFont);
    ASSERT_NE(regular, nullptr);
    // The same pointer, not just an equal font: the second load comes from a cache.
    EXPECT_EQ(Font::Load(Text::DefaultFont), regular);
    EXPECT_NE(Font::Load("Common/Fonts/DejaVuSans-Bold.ttf"), nullptr);
    EXPECT_GT(regular->Ascent(20), 0.0f);
    EXPECT_LT(regular->Descent(20), 0.0f);
    // Descent is negative, so subtracting it adds the part below the baseline. The line may be
    // taller still, and 0.01 absorbs rounding.
    EXPECT_GT(regular->LineHeight(20), regular->Ascent(20) - regular->Descent(20) - 0.01f);
    EXPECT_TRUE(regular->HasGlyph(U'ß'));

    EXPECT_EQ(Font::Load("Common/Fonts/Missing.ttf"), nullptr);
    EXPECT_TRUE(ErrorMentions("no font"));
    EXPECT_EQ(Font::FromBytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'}, "junk"), nullptr);
    EXPECT_EQ(Font::FromBytes({}, "empty"), nullptr);
}

// A truncated font file once crashed the font's initialisation (the reader
// trusts the offsets in the file): every cut is refused with one line, and
// glyphs of a good copy still draw.
TEST_F(TextTest, TruncatedAndGarbledFontsAreRefusedWithOneLine)
{
    const auto bytes = *engine::Resources::LoadBytes(Text::DefaultFont);
    // Keeps the cuts below meaningful: the fixed ones must lie inside the file, and size - 1000
    // must not wrap round.
    ASSERT_GT(bytes.size(), 100000u);
    // A font file starts with a 12-byte header followed by 16-byte table records, so the first
    // cuts end at the header and within the records, and later ones reach further into the file.
    for (size_t cut : {size_t{12}, size_t{100}, size_t{700}, size_t{5000}, bytes.size() / 3, bytes.size() / 2,
                       bytes.size() - 1000}) {
        // Cleared for each cut, so that the count of 1 belongs to this cut alone.
        errors.clear();
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Font::FromBytes(std::move(truncated), "cut"), nullptr) << cut;
        EXPECT_EQ(errors.size(), 1u) << cut;
        EXPECT_TRUE(ErrorMentions("cut")) << cut;
    }
    // A table directory pointing past the end.
    std::vector<uint8_t> garbled = bytes;
    // The first table record starts at byte 12, and its offset field follows a 4-byte tag and a
    // 4-byte checksum. 0x7F in the offset's highest byte points about two billion bytes into the
    // file.
    garbled[12 + 8] = 0x7F;
    EXPECT_EQ(Font::FromBytes(std::move(garbled), "garbled"), nullptr);
    // The same bytes undamaged still load, so the refusals come from the damage.
    auto good = Font::FromBytes(bytes, "good");
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->HasGlyph(U'A'));
}

TEST_F(TextTest, GlyphsGoIntoTheAtlasOnceAndRaiseItsVersion)
{
    auto font = Font::Load(Text::DefaultFont);
    // The version rises only if Q at size 37 is not in the shared atlas yet, so nothing run
    // earlier on this font may ask for that pair.
    const uint64_t before = font->atlas()->version;
    const Font::Glyph g = font->GetGlyph(U'Q', 37);
    EXPECT_GT(font->atlas()->version, before);
    const uint64_t after = font->atlas()->version;
    font->GetGlyph(U'Q', 37);
    EXPECT_EQ(font->atlas()->version, after);
    EXPECT_GT(g.size.x, 0.0f);
    EXPECT_GT(g.uv.z, g.uv.x);
    EXPECT_GT(g.uv.w, g.uv.y);
    // The glyph's pixels are in the atlas where its coordinates say (v = 0 at the bottom row).
    const auto& atlas = *font->atlas();
    int covered = 0;
    const int x0 = static_cast<int>(g.uv.x * atlas.width), x1 = static_cast<int>(g.uv.z * atlas.width);
    // Pixel rows are stored from the top while v counts from the bottom, hence 1 - v, and the
    // glyph's top edge (w) gives the first row. In an atlas 256 high, v = 0.75 is row 64.
    const int row0 = static_cast<int>((1.0f - g.uv.w) * atlas.height), row1 = static_cast<int>((1.0f - g.uv.y) * atlas.height);
    // Counts pixels by the fourth byte, alpha, at more than half coverage.
    for (int y = row0; y < row1; ++y)
        for (int x = x0; x < x1; ++x)
            covered += atlas.rgba[(static_cast<size_t>(y) * atlas.width + x) * 4 + 3] > 128;
    EXPECT_GT(covered, 20);
    EXPECT_EQ(font->GetGlyph(U' ', 37).size, glm::vec2(0.0f)); // nothing to draw
}

TEST_F(TextTest, AFullAtlasGrowsAndTextsMadeFromItAreMadeAgain)
{
    // A private copy, so that growing its atlas leaves the shared font alone.
    auto font = Font::FromBytes(*engine::Resources::LoadBytes(Text::DefaultFont), "private");
    ASSERT_NE(font, nullptr);
    const Font::Glyph a = font->GetGlyph(U'A', 40);
    const uint64_t generation = font->atlasGeneration();
    // Growth is checked only between sizes, so a size's 26 letters are finished first. At most 14
    // sizes are tried, and the assertion after the loop tells growth from running out of sizes.
    for (int size = 60; size < 200 && font->atlasGeneration() == generation; size += 10)
        for (char32_t c = U'A'; c <= U'Z'; ++c)
            font->GetGlyph(c, size);
    ASSERT_GT(font->atlasGeneration(), generation);
    const Font::Glyph moved = font->GetGlyph(U'A', 40);
    EXPECT_EQ(moved.size, a.size);
    EXPECT_EQ(moved.uv.x, a.uv.x);
    // The glyph keeps its pixels but v is measured from the bottom: row 10 is v = 0.9 in an atlas
    // 100 high and 0.95 in one 200 high. Coordinates taken before the generation changed must be
    // fetched again.
    EXPECT_NE(moved.uv.y, a.uv.y); // the rows grew below
}

TEST_F(TextTest, LinesBreakAtSpacesWithinTheWidth)
{
    auto font = Font::Load(Text::DefaultFont);
    const std::u32string text = U"one two three\nfour";
    // An infinite width measures without wrapping. One extra unit lets "one two" fit despite
    // rounding, yet leaves no room for "three".
    const float width = engine::TextGenerator::Measure(U"one two", *font, 20, 1, INFINITY).x + 1.0f;
    const auto lines = engine::TextGenerator::BreakLines(text, *font, 20, width);
    ASSERT_EQ(lines.size(), 3u);
    // The end is exclusive, and the space or newline at a break belongs to neither line.
    EXPECT_EQ(text.substr(lines[0].start, lines[0].end - lines[0].start), U"one two");
    EXPECT_EQ(text.substr(lines[1].start, lines[1].end - lines[1].start), U"three");
    EXPECT_EQ(text.substr(lines[2].start, lines[2].end - lines[2].start), U"four");
    // A word wider than the line breaks inside.
    const auto narrow = engine::TextGenerator::BreakLines(U"abcdefgh", *font, 20, 30);
    EXPECT_GT(narrow.size(), 2u);
    for (const auto& l : narrow)
        EXPECT_LE(l.width, 30.0f);
    // Empty text still gives one line, so callers can count on a first line.
    EXPECT_EQ(engine::TextGenerator::BreakLines(U"", *font, 20, 30).size(), 1u);
}

TEST_F(TextTest, AlignmentPlacesTheTextInItsRectangle)
{
    Text* t = MakeText("Hi", {200, 100});
    t->SetFontSize(20);
    struct Case {
        TextAnchor anchor;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 top, 1 middle, 2 bottom
    };
    // Three anchors on the diagonal cover each column and each row once.
    for (const Case c : {Case{TextAnchor::UpperLeft, 0, 0}, Case{TextAnchor::MiddleCenter, 1, 1}, Case{TextAnchor::LowerRight, 2, 2}}) {
        t->SetAlignment(c.anchor);
        const glm::vec4 b = Bounds(Built(t));
        const float midX = (b.x + b.z) * 0.5f, midY = (b.y + b.w) * 0.5f;
        if (c.column == 0) {
            EXPECT_LT(b.x, 5.0f);
        }
        if (c.column == 1) {
            EXPECT_NEAR(midX, 100.0f, 3.0f);
        }
        if (c.column == 2) {
            EXPECT_GT(b.z, 195.0f);
        }
        if (c.row == 0) {
            // y points up, so the top row has the large values. The margins are wide because
            // letters do not fill the whole height of their line.
            EXPECT_GT(b.w, 85.0f);
        }
        if (c.row == 1) {
            EXPECT_NEAR(midY, 50.0f, 6.0f);
        }
        if (c.row == 2) {
            EXPECT_LT(b.y, 10.0f);
        }
    }
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits)
{
    Text* t = MakeText("The quick brown fox jumps over the lazy dog", {150, 60});
    t->SetResizeTextForBestFit(true);
    t->SetResizeTextMinSize(6);
    t->SetResizeTextMaxSize(60);
    Built(t);
    const int size = static_cast<int>(t->lastLayout().fontSize);
    // Strictly between the limits, so the size comes from the search and not from a clamp.
    EXPECT_GT(size, 6);
    EXPECT_LT(size, 60);
    auto font = Font::Load(Text::DefaultFont);
    const std::u32string s = engine::DecodeUtf8(t->text());
    EXPECT_LE(engine::TextGenerator::Measure(s, *font, size, 1, 150).y, 60.0f);
    // The pair of checks pins the size down: it fits within 60 when wrapped at 150, and one size
    // larger does not.
    EXPECT_GT(engine::TextGenerator::Measure(s, *font, size + 1, 1, 150).y, 60.0f);
    const glm::vec4 b = Bounds(t->drawItem());
    EXPECT_GE(b.y, -0.5f);
    EXPECT_LE(b.w, 60.5f);

    // Nothing fits: the smallest size, truncated to the lines that fit.
    t->GetComponent<engine::RectTransform>()->SetSizeDelta({150, 4});
    Built(t);
    EXPECT_EQ(t->lastLayout().fontSize, 6.0f);
    // Even at size 6 a line is taller than 4, so no line is kept.
    EXPECT_EQ(t->lastLayout().lineCount, 0);
}

TEST_F(TextTest, PreferredSizesFollowTheTextAndOverflowRunsOver)
{
    Text* t = MakeText("wide words here", {60, 20});
    t->SetFontSize(20);
    EXPECT_GT(t->preferredWidth(), 60.0f);
    // Despite the variable's name this is the height wrapped at 60, over more than one line, which
    // is why switching to overflow makes it smaller.
    const float oneLine = t->preferredHeight();
    t->SetHorizontalOverflow(Text::HorizontalWrapMode::Overflow);
    EXPECT_LT(t->preferredHeight(), oneLine);
    // The rectangle is only 20 high, so a line taller than that would be dropped if vertical
    // truncation stayed on.
    t->SetVerticalOverflow(Text::VerticalWrapMode::Overflow);
    Built(t);
    EXPECT_EQ(t->lastLayout().lineCount, 1);
    EXPECT_GT(Bounds(t->drawItem()).z, 60.0f);
    EXPECT_EQ(t->drawItem().image, Font::Load(Text::DefaultFont)->atlas());
}

TEST_F(TextTest, Utf8IsDecodedAndBrokenBytesReadAsReplacements)
{
    // One sequence of each length, from one to four bytes.
    EXPECT_EQ(engine::DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), U"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(engine::DecodeUtf8("\xC3"), U"\uFFFD");
    // Each byte of the broken sequence gets its own replacement, and the x after it is not
    // swallowed.
    EXPECT_EQ(engine::DecodeUtf8("\xE2\x82x"), U"\uFFFD\uFFFDx");
    // Taken at face value these two bytes would be a second spelling of "/", 0x2F.
    EXPECT_EQ(engine::DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD"); // overlong
    // The bytes would decode to U+D800, which is not a character by itself.
    EXPECT_EQ(engine::DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"); // a surrogate
}

} // namespace
