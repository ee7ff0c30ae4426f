/*
 * Multiplies the text's font size by scale in Start, then disables itself. Under English, Awake
 * disables it before a text is bound, so UpdateText finds none and the size stays.
 */
#include "ui/TranslationFontSize.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"

namespace korvan {

void TranslationFontSize::Awake()
{
    if (Translation::isEnglish()) {
        SetEnabled(false);
        return;
    }
    targetText_ = GetComponent<engine::Text>();
}

void TranslationFontSize::Start()
{
    UpdateText();
    SetEnabled(false);
}

void TranslationFontSize::UpdateText()
{
    engine::Text* text = targetText_.Get();
    if (!text)
        return;
    // Works from the current size, so a second call compounds: at scale 1.25, 30 becomes 37 and
    // then 46.
    text->SetFontSize(static_cast<int>(std::trunc(scale * static_cast<float>(text->fontSize()))));
}

} // namespace korvan
