#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Text;
}

namespace korvan {

// Scales the font size of the text on its object once, for languages other
// than English (truncated toward zero: 30 × 1.25 gives 37).
class TranslationFontSize : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<TranslationFontSize>& f)
    {
        f.Field("scale", &TranslationFontSize::scale);
    }

    float scale = 1.0f;

    void UpdateText();

    void Awake() override;
    void Start() override;

private:
    engine::Ref<engine::Text> targetText_;
};

} // namespace korvan
