#include "ui/TranslationText.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"

namespace korvan {

void TranslationText::Awake()
{
    targetText_ = GetComponent<engine::Text>();
}

void TranslationText::OnEnable()
{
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
    while (!Global::instance())
        co_await engine::WaitRealSeconds(RETRY_SECONDS);
    UpdateText();
}

void TranslationText::UpdateText()
{
    engine::Text* text = targetText_.Get();
    if (!text || key.empty())
        return;
    text->SetText(Translation::Get(key));
}

} // namespace korvan
