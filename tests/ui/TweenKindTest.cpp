/*
 * Checks that each kind of tween writes the right blend to the component it drives. A table pairs
 * a function that builds and configures a tween with one that reads back a single number, and one
 * loop applies two progress values to every row. Apply is called directly, so neither time nor
 * playback is involved. A last test covers whole-number targets and a tween whose target component
 * is absent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "ui/TweenAnchors.h"
#include "ui/TweenColor.h"
#include "ui/TweenGradient.h"
#include "ui/TweenGroupAlpha.h"
#include "ui/TweenImageFill.h"
#include "ui/TweenLayoutElement.h"
#include "ui/TweenPosition.h"
#include "ui/TweenSizeDelta.h"
#include "ui/TweenUIPivot.h"

namespace {

using namespace korvan;

class TweenKindTest : public enginetest::EngineFixture {
protected:
    // Creates the object with its RectTransform already present, since several kinds write to it
    // and most readers fetch something from the same object without checking for null.
    engine::GameObject* UiObject()
    {
        auto* go = engine::GameObject::Create("ui");
        go->AddComponent<engine::RectTransform>();
        return go;
    }
};

// Each kind at value 0.5 and at 1.5 (curves may overshoot; only the pivot clamps).
TEST_F(TweenKindTest, EachKindAppliesItsBlend)
{
    // The functions hide the concrete types: make adds the target component and the tween and
    // returns it as a BaseTween, and read picks the one number that the row compares.
    struct Case {
        const char* name;
        std::function<BaseTween*(engine::GameObject*)> make;
        std::function<float(engine::GameObject*)> read;
        float atHalf;
        float atOneAndHalf;
    };
    // Plain blends follow from + (to - from) * value. A size from 0 to 100 is therefore 50 at 0.5
    // and 150 at 1.5, and the second number shows whether a kind extrapolates.
    const Case cases[] = {
        {"anchors",
         [](engine::GameObject* go) {
             // Only the end anchors are set; the expected 0.5 relies on the default start having x
             // at 0.
             auto* t = go->AddComponent<TweenAnchors>();
             t->toMin = {1, 0};
             t->toMax = {1, 1};
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::RectTransform>()->anchorMin().x; }, 0.5f, 1.5f},
        {"size delta",
         [](engine::GameObject* go) {
             auto* t = go->AddComponent<TweenSizeDelta>();
             t->from = {0, 0};
             t->to = {100, 0};
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::RectTransform>()->sizeDelta().x; }, 50.0f, 150.0f},
        {"pivot",
         [](engine::GameObject* go) {
             // The pivot is the row that tells clamping from extrapolating: the same 0 to 1 blend
             // as the anchors, yet 1.5 must give 1.0.
             auto* t = go->AddComponent<TweenUIPivot>();
             t->toPivot = {1, 1};
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::RectTransform>()->pivot().x; }, 0.5f, 1.0f},
        {"group alpha",
         [](engine::GameObject* go) {
             go->AddComponent<engine::CanvasGroup>();
             auto* t = go->AddComponent<TweenGroupAlpha>();
             t->from = 0;
             // Ending at 0.5 keeps the overshoot at 0.75, inside the range from 0 to 1. A limit in
             // the component itself could then not hide a tween that stopped at its end value.
             t->to = 0.5f;
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::CanvasGroup>()->alpha(); }, 0.25f, 0.75f},
        {"image fill",
         [](engine::GameObject* go) {
             go->AddComponent<engine::Image>();
             auto* t = go->AddComponent<TweenImageFill>();
             t->from = 0;
             t->to = 0.5f;
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::Image>()->fillAmount(); }, 0.25f, 0.75f},
        {"colour",
         [](engine::GameObject* go) {
             go->AddComponent<engine::Image>();
             auto* t = go->AddComponent<TweenColor>();
             t->from = engine::Color(0, 0, 0, 1);
             t->to = engine::Color(0.5f, 0, 0, 1);
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::Image>()->color().r; }, 0.25f, 0.75f},
        {"gradient",
         [](engine::GameObject* go) {
             go->AddComponent<engine::Image>();
             auto* t = go->AddComponent<TweenGradient>();
             // A gradient is sampled, not extrapolated, so a value past its end gives the last
             // colour and the expected red at 1.5 is 1.0.
             t->gradient = engine::Gradient::FromTo(engine::Color(0, 0, 0, 1), engine::Color(1, 0, 0, 1));
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::Image>()->color().r; }, 0.5f, 1.0f},
        {"layout element",
         [](engine::GameObject* go) {
             go->AddComponent<engine::LayoutElement>();
             auto* t = go->AddComponent<TweenLayoutElement>();
             t->preferredSizeFrom = {0, 0};
             // Layout sizes are not limited to the end value: 200 * 1.5 gives the 300 expected
             // below.
             t->preferredSizeTo = {200, 0};
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::LayoutElement>()->preferredWidth(); }, 100.0f,
         300.0f},
        {"ui position",
         [](engine::GameObject* go) {
             auto* t = go->AddComponent<TweenPosition>();
             // On an object with a RectTransform this kind moves the anchored position, which is
             // why the reader looks there and not at the local position.
             t->to = {0, 40, 0};
             return t;
         },
         [](engine::GameObject* go) { return go->GetComponent<engine::RectTransform>()->anchoredPosition().y; }, 20.0f,
         60.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so components left by one kind cannot influence the next.
        auto* go = UiObject();
        BaseTween* tween = c.make(go);
        // Keeps the tween from starting on its own and overwriting the values applied by hand.
        tween->playOnAwake = false;
        tween->Apply(0.5f);
        EXPECT_NEAR(c.read(go), c.atHalf, 1e-4f);
        // Applied to the same tween a second time: the blend starts from the configured ends, not
        // from the current value, so the first call must leave no trace in the result.
        tween->Apply(1.5f);
        EXPECT_NEAR(c.read(go), c.atOneAndHalf, 1e-4f);
    }
}

// Blending priorities 1 and 3 at 0.75 gives 1 + 2 * 0.75 = 2.5. The target takes whole numbers,
// and cutting off the fraction gives 2 where rounding up would give 3.
TEST_F(TweenKindTest, LayoutPriorityIsTruncatedAndMissingTargetsAreLeftAlone)
{
    auto* go = UiObject();
    auto* element = go->AddComponent<engine::LayoutElement>();
    auto* t = go->AddComponent<TweenLayoutElement>();
    t->playOnAwake = false;
    t->layoutPriorityFrom = 1;
    t->layoutPriorityTo = 3;
    t->Apply(0.75f); // 2.5
    EXPECT_EQ(element->layoutPriority(), 2);

    // This object has neither an image nor a RectTransform. There is nothing to compare
    // afterwards; the test holds if the call returns normally.
    auto* bare = engine::GameObject::Create("bare");
    auto* fill = bare->AddComponent<TweenImageFill>();
    fill->playOnAwake = false;
    fill->SetProgress(0.5f); // no image: nothing happens
}

} // namespace
