#pragma once

#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

// A string (UTF-8) drawn in a font over the rectangle: size, alignment,
// line spacing, colour, wrapping at the rectangle's width or running over,
// truncating the lines below the rectangle or running over, and best fit
// (the largest size from resizeTextMinSize to resizeTextMaxSize that fits).
// Text lays out strings only: callers format numbers for the language.
// Glyphs are drawn at the canvas's resolution. Its preferred width is that
// of the unwrapped text, its preferred height that of the text wrapped at
// the rectangle's width (at fontSize).
class Text : public Graphic, public ILayoutElement {
public:
    enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
    enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

    // The font used when none is set.
    static constexpr const char* DefaultFont = "Common/Fonts/DejaVuSans.ttf";

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Graphic::RegisterFields(f);
        f.Field("text", &Text::text_)
            .Field("font", &Text::fontPath_)
            .Field("fontSize", &Text::fontSize_)
            .Field("lineSpacing", &Text::lineSpacing_)
            .Field("alignment", &Text::alignment_)
            .Field("horizontalOverflow", &Text::horizontalOverflow_)
            .Field("verticalOverflow", &Text::verticalOverflow_)
            .Field("resizeTextForBestFit", &Text::bestFit_)
            .Field("resizeTextMinSize", &Text::minSize_)
            .Field("resizeTextMaxSize", &Text::maxSize_);
    }

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    // The font's resource path.
    const std::string& font() const { return fontPath_; }
    void SetFont(std::string resourcePath);
    // The loaded font (nullptr when it cannot be loaded).
    Font* fontData() const;
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool v);
    int resizeTextMinSize() const { return minSize_; }
    void SetResizeTextMinSize(int v);
    int resizeTextMaxSize() const { return maxSize_; }
    void SetResizeTextMaxSize(int v);

    // Settings for laying this text out in its rectangle.
    TextGenerationSettings GetGenerationSettings() const;
    // The result of the last mesh build (the size best fit picked, lines).
    const TextGenerator::Result& lastLayout() const { return lastLayout_; }

    std::shared_ptr<const UITexture> mainImage() const override;

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    void OnBeforeRebuild() override;

private:
    void Changed();

    std::string text_;
    std::string fontPath_ = DefaultFont;
    int fontSize_ = 14;
    float lineSpacing_ = 1.0f;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int minSize_ = 10;
    int maxSize_ = 40;

    mutable std::shared_ptr<Font> font_;
    mutable std::string loadedPath_;
    mutable bool loadTried_ = false;
    uint64_t builtGeneration_ = 0;
    float builtScale_ = 0.0f;
    TextGenerator::Result lastLayout_;
};

} // namespace engine
