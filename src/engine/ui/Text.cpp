/*
 * Holds a string with its text settings and builds the mesh that draws it from a font's glyph
 * atlas. The setters only mark what went stale: vertices, layout or material. OnBeforeRebuild adds
 * changes that come from outside, such as a new atlas generation or canvas scale, and
 * OnPopulateMesh lays the text out and records the scale and generation for that comparison.
 * Preferred sizes are measured separately, without the built mesh.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine {

namespace {
const bool registeredByName = (ComponentRegistry::Register<Text>("Text"), true);
}

void Text::Changed()
{
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetText(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    Changed();
}

void Text::SetFont(std::string resourcePath)
{
    if (resourcePath == fontPath_)
        return;
    fontPath_ = std::move(resourcePath);
    // The image drawn is the font's atlas, so a new font affects the material as well.
    SetMaterialDirty();
    Changed();
}

Font* Text::fontData() const
{
    // Loads on first use and again when the path changes. loadTried_ keeps a font that failed to
    // load from being tried again at each call with the same path.
    if (loadedPath_ != fontPath_ || (!font_ && !loadTried_)) {
        loadedPath_ = fontPath_;
        loadTried_ = true;
        font_ = fontPath_.empty() ? nullptr : Font::Load(fontPath_);
    }
    return font_.get();
}

void Text::SetFontSize(int size)
{
    size = std::max(1, size);
    if (size == fontSize_)
        return;
    fontSize_ = size;
    Changed();
}

void Text::SetLineSpacing(float spacing)
{
    lineSpacing_ = std::isfinite(spacing) ? spacing : 1.0f;
    Changed();
}

void Text::SetAlignment(TextAnchor a)
{
    alignment_ = a;
    // Alignment plays no part in the preferred sizes, so the layout stays valid.
    SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode m)
{
    horizontalOverflow_ = m;
    Changed();
}

void Text::SetVerticalOverflow(VerticalWrapMode m)
{
    verticalOverflow_ = m;
    Changed();
}

void Text::SetResizeTextForBestFit(bool v)
{
    bestFit_ = v;
    Changed();
}

void Text::SetResizeTextMinSize(int v)
{
    minSize_ = std::max(1, v);
    Changed();
}

void Text::SetResizeTextMaxSize(int v)
{
    maxSize_ = std::max(1, v);
    Changed();
}

TextGenerationSettings Text::GetGenerationSettings() const
{
    TextGenerationSettings s;
    s.font = fontData();
    s.fontSize = static_cast<float>(fontSize_);
    s.lineSpacing = lineSpacing_;
    s.alignment = alignment_;
    s.wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap;
    s.truncateVertical = verticalOverflow_ == VerticalWrapMode::Truncate;
    s.bestFit = bestFit_;
    s.minSize = minSize_;
    s.maxSize = maxSize_;
    s.color = color();
    s.pixelsPerUnit = canvas() ? canvas()->rootCanvas()->scaleFactor() : 1.0f;
    return s;
}

std::shared_ptr<const UITexture> Text::mainImage() const
{
    Font* f = fontData();
    return f ? f->atlas() : nullptr;
}

void Text::OnBeforeRebuild()
{
    Font* f = fontData();
    const float scale = canvas() ? canvas()->rootCanvas()->scaleFactor() : 1.0f;
    if ((f && f->atlasGeneration() != builtGeneration_) || scale != builtScale_)
        SetVerticesDirty();
    if (f && mainImage() != drawItem().image)
        SetMaterialDirty();
}

void Text::OnPopulateMesh(VertexHelper& vh)
{
    Font* f = fontData();
    // Recorded even without a font; otherwise OnBeforeRebuild would keep seeing a changed scale
    // and mark the vertices dirty each time.
    builtScale_ = canvas() ? canvas()->rootCanvas()->scaleFactor() : 1.0f;
    lastLayout_ = {};
    if (!f)
        return;
    const TextGenerationSettings s = GetGenerationSettings();
    const Rect r = GetPixelAdjustedRect();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read before Populate, which can itself change the atlas: 4 before and 5 after calls for
        // a second pass from an empty mesh, while 4 and 4 ends the loop.
        const uint64_t generation = f->atlasGeneration();
        vh.Clear();
        lastLayout_ = TextGenerator::Populate(text_, s, r, vh);
        // The atlas moved its glyphs while this text was made: once more.
        if (f->atlasGeneration() == generation)
            break;
    }
    builtGeneration_ = f->atlasGeneration();
}

float Text::preferredWidth() const
{
    Font* f = fontData();
    if (!f)
        return 0.0f;
    // The width is unlimited, so the result does not depend on the current rectangle.
    return TextGenerator::Measure(DecodeUtf8(text_), *f, static_cast<float>(fontSize_), lineSpacing_, INFINITY).x;
}

float Text::preferredHeight() const
{
    Font* f = fontData();
    if (!f)
        return 0.0f;
    // Wrapped text grows taller as its rectangle narrows, so the width must be settled before this
    // height is asked for.
    const float width = rectTransform() && horizontalOverflow_ == HorizontalWrapMode::Wrap ? rectTransform()->rect().width
                                                                                          : INFINITY;
    return TextGenerator::Measure(DecodeUtf8(text_), *f, static_cast<float>(fontSize_), lineSpacing_, width).y;
}

} // namespace engine
