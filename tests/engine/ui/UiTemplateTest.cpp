// UI objects placed by templates: every toolkit component is known by name
// with its fields, and an instantiated screen draws and answers input.

#include "engine/scene/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace {

// Builds a whole screen from JSON, instantiates it and runs it for several frames, checking what
// is drawn and what a touch does. The JSON supplies the ray caster, event system and input module
// that clicks depend on, so the fixture's own helpers for them are not used.
class UiTemplateTest : public uitest::UiFixture {};

TEST_F(UiTemplateTest, AScreenFromJsonDrawsAndClicks)
{
    const auto json = nlohmann::ordered_json::parse(R"({
      "name": "Screen",
      "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"sortingOrder": 3, "referenceResolution": [500, 400]}},
        {"type": "GraphicRaycaster"}
      ],
      "children": [
        {"name": "Play", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [200, 50]}},
          {"type": "Image", "fields": {"texture": "Common/UI/Button.png", "type": 1, "border": [8, 8, 8, 8], "textureSize": [32, 32]}},
          {"type": "Button", "fields": {"targetGraphic": {"object": "Play", "component": "Image"}}}
        ], "children": [
          {"name": "Label", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"type": "Text", "fields": {"text": "PLAY", "fontSize": 24, "alignment": 4, "color": [0, 0, 0, 1]}}
          ]}
        ]},
        {"name": "Events", "components": [{"type": "EventSystem"}, {"type": "StandaloneInputModule"}]}
      ]
    })");
    engine::GameObject* tpl = engine::Templates::FromJson(json, "screen");
    ASSERT_NE(tpl, nullptr) << ::testing::PrintToString(errors);
    engine::GameObject* screen = engine::Instantiate(tpl);
    auto* button = screen->transform()->Find("Play")->gameObject()->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    // The JSON names its target by object and component. After instantiation this must lead to the
    // Image on the button's own copy, not to the template's.
    EXPECT_EQ(button->targetGraphic(), button->GetComponent<engine::Image>());
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });
    Step();
    // The 1000 × 800 screen is twice the reference: the button is 400 × 100 in the middle.
    ASSERT_EQ(canvas.items().size(), 2u);
    EXPECT_EQ(canvas.items()[0].texture, "Common/UI/Button.png");
    // Nine quads of four vertices: the type and border fields arrived and made the image sliced.
    EXPECT_EQ(canvas.items()[0].vertices.size(), 36u);
    EXPECT_EQ(canvas.items()[0].sortingOrder, 3);
    EXPECT_NE(canvas.items()[1].image, nullptr); // the label's glyphs
    // The button covers x 300 to 700 and y 350 to 450, so this touch is inside. Down and up are
    // scripted for separate frames before the steps that play them.
    input.AtFrame(2).TouchDown(0, {320, 420}).AtFrame(3).TouchUp(0, {320, 420});
    Step(3);
    EXPECT_EQ(clicks, 1);
    // x = 150 lies left of the button's edge at 300, so the count has to stay at 1.
    input.AtFrame(5).TouchDown(0, {150, 420}).AtFrame(6).TouchUp(0, {150, 420}); // beside it
    Step(3);
    EXPECT_EQ(clicks, 1);
}

} // namespace
