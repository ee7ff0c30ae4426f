#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class Text;
class RectTransform;
} // namespace engine

namespace korvan {

// A strip that scrolls the player's lifetime statistics right to left as
// label and value texts, endlessly; texts are pooled by kind.
class StatsTicker : public engine::Component {
public:
    static constexpr int MAX_SPAWNS_PER_FRAME = 31;
    static constexpr float LABEL_GAP_FACTOR = 0.33f;

    // The feed: label, value, label, value, ...; none hides the ticker.
    static std::function<std::vector<std::string>()> GetTickerStatsFunc;

    static void RegisterFields(engine::ComponentFields<StatsTicker>& f)
    {
        f.Field("spacing", &StatsTicker::spacing).Field("speed", &StatsTicker::speed);
    }

    engine::Text* templateText = nullptr;
    engine::Text* templateValueText = nullptr;
    std::vector<engine::Text*> activeStatsTexts;
    std::vector<engine::Text*> textPoolTexts;
    std::vector<engine::Text*> valuePoolTexts;
    engine::RectTransform* rectTransform = nullptr;
    std::vector<std::string> statsStrings;
    int firstTickerStatIndex = -1;
    int lastTickerStatIndex = -1;
    float spacing = 20.0f;
    float speed = 1.0f;

    // The gap after the text at strip position i.
    float GapAfter(size_t position) const;

    void SpawnTickerText();
    void AllignToPrevious(engine::Text* previous, engine::Text* next, float space);
    void MoveStatAlong(engine::Text* first, float distance);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // One frame's work with the given game-time step.
    void Tick(float delta);

private:
    void ClearPool(std::vector<engine::Text*>& pool);
};

} // namespace korvan
