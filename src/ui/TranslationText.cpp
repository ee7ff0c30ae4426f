/*
 * Keeps a text showing the translation of its key. Awake finds the text, Start fills it once the
 * global object exists, and a subscription held only while enabled refills it when the translation
 * table changes.
 */
#include "ui/TranslationText.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"
#include "ui/TranslationSwapperDatabase.h"

namespace korvan {

void TranslationText::Awake()
{
    targetText_ = GetComponent<engine::Text>();
}

void TranslationText::OnEnable()
{
    // Captured in place of a raw this, so the handler can test that the component still exists
    // before using it.
    engine::Ref<TranslationText> self(this);
    token_ = Translation::onUpdateTranslationTable.Subscribe([self] {
        if (self)
            self->UpdateText();
    });
}

void TranslationText::OnDisable()
{
    Translation::onUpdateTranslationTable.Unsubscribe(token_);
    token_ = 0;
}

void TranslationText::Start()
{
    // Loading the table asks the global object for its extra sets.
    if (Global::instance())
        UpdateText();
    else
        StartTask(KeepTryingToUpdateText());
}

engine::Task TranslationText::KeepTryingToUpdateText()
{
    // Polls every 0.1 real seconds; if the object already exists, the body never waits.
    while (!Global::instance())
        co_await engine::WaitRealSeconds(RETRY_SECONDS);
    UpdateText();
}

void TranslationText::UpdateText()
{
    engine::Text* text = targetText_.Get();
    if (!text || key.empty())
        return;
    // A language may draw a font with another (the font replacement table).
    const std::string font = TranslationSwapperDatabase::instance().GetSwappedFont(text->font());
    // The font is set only when the replacement differs from the current one.
    if (font != text->font())
        text->SetFont(font);
    text->SetText(Translation::Get(key));
}

} // namespace korvan
