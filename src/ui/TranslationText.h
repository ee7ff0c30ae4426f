#pragma once

#include <string>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Task.h"

namespace engine {
class Text;
}

namespace korvan {

// Binds the text on its object to a translation key: set once when the
// object first becomes active (as soon as the global object exists) and
// again whenever a patch changes the table.
class TranslationText : public engine::Component {
public:
    static constexpr float RETRY_SECONDS = 0.1f;

    static void RegisterFields(engine::ComponentFields<TranslationText>& f) { f.Field("key", &TranslationText::key); }

    std::string key;

    engine::Text* targetText() const { return targetText_.Get(); }
    // The text = Translation::Get(key); nothing without a text or a key.
    void UpdateText();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    engine::Task KeepTryingToUpdateText();

    engine::Ref<engine::Text> targetText_;
    engine::EventToken token_ = 0;
};

} // namespace korvan
