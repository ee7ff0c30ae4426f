/*
 * Polls the rider, its board and the course builder each frame and formats their state into
 * separate text fields. Missing sources fall back to zero or "None", so the readout works before a
 * rider exists.
 */
#include "screens/UIDebug.h"

#include <string>

#include "course/WorldBuilder.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "rider/ICourseSection.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool UIDebugRegistered = (engine::ComponentRegistry::Register<UIDebug>("UIDebug"), true);

// Skips an unwired field, and leaves the text alone when the string is unchanged, as this runs
// every frame.
void Set(const engine::Ref<engine::Text>& text, std::string value)
{
    if (engine::Text* t = text.Get(); t && t->text() != value)
        t->SetText(std::move(value));
}
} // namespace

void UIDebug::Awake()
{
    if (!SHOWN)
        gameObject()->SetActive(false);
}

void UIDebug::Update()
{
    Korvan* rider = Korvan::Instance;
    SkateController* board = rider ? rider->gameObject()->GetComponent<SkateController>() : nullptr;
    const float factor = board ? board->GetSpeedFactor() : 0.0f;
    const float boardSlope = board ? board->boardSlope() : 0.0f;
    Set(speedFactor, Translation::FormatText("Speed: {0:0.0%}", {factor}));
    Set(slope, Translation::FormatText("Slope: {0:0.00}\u00b0", {boardSlope}));
    Set(seed, Translation::FormatText("Seed: {0}", {WorldBuilder::rngSeed}));
    std::string section = "None";
    // The section is held by its interface, which gives no object name here, so it is cast across
    // to Component. A null section or one that is no component keeps "None".
    if (rider)
        if (auto* c = dynamic_cast<engine::Component*>(rider->currentSection()))
            section = c->gameObject()->name();
    Set(sectionName, section);
}

} // namespace korvan
