/*
 * Scrolls a chain of texts leftward. Each tick moves the front text, lays the others out behind
 * it, adds texts until the strip's width is covered and retires at most one that has left the
 * strip. Even feed indices use the label template and odd ones the value template, and a retired
 * text returns to the pool of its kind. The parity of firstTickerStatIndex must therefore keep
 * matching the kind of the front text. The templates have to be found in Awake before OnEnable
 * loads the feed and runs the first tick.
 */
#include "screens/StatsTicker.h"

#include "engine/scene/ComponentRegistry.h"

#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace korvan {

namespace {
const bool StatsTickerRegistered = (engine::ComponentRegistry::Register<StatsTicker>("StatsTicker"), true);
}

std::function<std::vector<std::string>()> StatsTicker::GetTickerStatsFunc;

namespace {

engine::RectTransform* RectOf(engine::Text* t)
{
    return t->gameObject()->GetComponent<engine::RectTransform>();
}

float Width(engine::Text* t)
{
    engine::RectTransform* r = RectOf(t);
    return r ? r->rect().width : 0.0f;
}

float X(engine::Text* t)
{
    engine::RectTransform* r = RectOf(t);
    return r ? r->anchoredPosition().x : 0.0f;
}

} // namespace

void StatsTicker::Awake()
{
    rectTransform = gameObject()->GetComponent<engine::RectTransform>();
    if (engine::Transform* t = transform()->Find("NameText")) {
        templateText = t->gameObject()->GetComponent<engine::Text>();
        t->gameObject()->SetActive(false);
    }
    if (engine::Transform* t = transform()->Find("ValueText")) {
        templateValueText = t->gameObject()->GetComponent<engine::Text>();
        t->gameObject()->SetActive(false);
    }
}

float StatsTicker::GapAfter(size_t position) const
{
    // Adding the front text's feed index to the position gives the text's kind. With the front at
    // index 3, position 1 is index 4, a label, so a spacing of 20 gives a gap of 6.6; position 0
    // is a value and gets the full 20.
    return (static_cast<size_t>(firstTickerStatIndex) + position) % 2 == 0 ? LABEL_GAP_FACTOR * spacing : spacing;
}

void StatsTicker::OnEnable()
{
    if (!GetTickerStatsFunc) {
        gameObject()->SetActive(false);
        return;
    }
    statsStrings = GetTickerStatsFunc();
    // A feed must come in label and value pairs; a lone last label is dropped.
    if (statsStrings.size() % 2 != 0)
        statsStrings.pop_back();
    // Both indices restart at the first label, which fits the empty strip that OnDisable leaves
    // behind.
    firstTickerStatIndex = 0;
    lastTickerStatIndex = 0;
    Tick(engine::Time::DeltaTime());
}

void StatsTicker::OnDisable()
{
    ClearPool(activeStatsTexts);
    ClearPool(textPoolTexts);
    ClearPool(valuePoolTexts);
}

void StatsTicker::ClearPool(std::vector<engine::Text*>& pool)
{
    for (engine::Text* t : pool)
        engine::Object::Destroy(t->gameObject());
    pool.clear();
}

void StatsTicker::SpawnTickerText()
{
    if (statsStrings.empty())
        return;
    // This index is wrapped only here: with six strings, 7 reads entry 1, a value. The even feed
    // size keeps labels and values alternating across the wrap.
    const size_t i = static_cast<size_t>(lastTickerStatIndex) % statsStrings.size();
    const bool label = i % 2 == 0;
    engine::Text* source = label ? templateText : templateValueText;
    auto& pool = label ? textPoolTexts : valuePoolTexts;
    engine::Text* text = nullptr;
    if (!pool.empty()) {
        text = pool.front();
        pool.erase(pool.begin());
    } else if (source) {
        engine::GameObject* copy = engine::Instantiate(source->gameObject(), transform());
        text = copy->GetComponent<engine::Text>();
    }
    // With neither a pooled text nor a template the index does not advance; Tick notices the
    // unchanged strip and stops spawning.
    if (!text)
        return;
    text->gameObject()->SetActive(true);
    text->SetText(statsStrings[i]);
    text->transform()->SetParent(transform(), false);
    // This places the strip's first text; for later ones Tick replaces the anchored position
    // through AllignToPrevious.
    if (source)
        text->transform()->SetPosition(source->transform()->position());
    activeStatsTexts.push_back(text);
    ++lastTickerStatIndex;
}

void StatsTicker::AllignToPrevious(engine::Text* previous, engine::Text* next, float space)
{
    engine::RectTransform* a = RectOf(previous);
    engine::RectTransform* b = RectOf(next);
    if (!a || !b)
        return;
    // A previous text at x 100, 50 wide, with a gap of 20 puts the next one at 170.
    b->SetAnchoredPosition({a->anchoredPosition().x + Width(previous) + space, a->anchoredPosition().y});
}

void StatsTicker::MoveStatAlong(engine::Text* first, float distance)
{
    if (engine::RectTransform* r = RectOf(first))
        r->SetAnchoredPosition(r->anchoredPosition() - glm::vec2(distance, 0.0f));
}

void StatsTicker::Update()
{
    Tick(engine::Time::DeltaTime());
}

void StatsTicker::Tick(float delta)
{
    if (activeStatsTexts.empty())
        SpawnTickerText();
    if (activeStatsTexts.empty())
        return;
    // Only the front text is moved by time. The others are derived from it again each tick, so
    // gaps cannot drift and a changed width is picked up.
    MoveStatAlong(activeStatsTexts.front(), speed * delta);
    for (size_t i = 0; i + 1 < activeStatsTexts.size(); ++i)
        AllignToPrevious(activeStatsTexts[i], activeStatsTexts[i + 1], GapAfter(i));
    const float limit = rectTransform ? rectTransform->rect().width : 0.0f;
    // Spawning goes on until the last text starts at or beyond the strip's right end; the cap
    // bounds the loop when texts add little or no width.
    for (int n = 0; n < MAX_SPAWNS_PER_FRAME && X(activeStatsTexts.back()) < limit; ++n) {
        const size_t before = activeStatsTexts.size();
        SpawnTickerText();
        if (activeStatsTexts.size() == before)
            break;
        AllignToPrevious(activeStatsTexts[before - 1], activeStatsTexts[before], GapAfter(before - 1));
    }
    engine::Text* first = activeStatsTexts.front();
    // A text 80 wide is retired once its x is below -80. The next one already has its place and
    // leads the chain from then on.
    if (X(first) < -Width(first)) {
        (firstTickerStatIndex % 2 != 0 ? valuePoolTexts : textPoolTexts).push_back(first);
        activeStatsTexts.erase(activeStatsTexts.begin());
        first->gameObject()->SetActive(false);
        // The pool is chosen before this step because the parity belongs to the retired text. The
        // feed cannot be empty here, since an active text came from it.
        firstTickerStatIndex = (firstTickerStatIndex + 1) % static_cast<int>(statsStrings.size());
    }
}

} // namespace korvan
