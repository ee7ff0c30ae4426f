/*
 * Checks the geometry that shape widgets generate and the way values are assigned to widgets
 * according to their exact type. The shape tests set properties, call Rebuild and then read
 * vertices and indices from the draw item, so a property change shows in the mesh only after that
 * call. The assignment test goes through ZindleExtensions::Set and observes the outcome through
 * listeners, texture names and text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <functional>

#include "UiSceneSupport.h"
#include "core/ZindleExtensions.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "ui/SdfImage.h"
#include "ui/UICircle.h"
#include "ui/UIRoundedRect.h"

namespace {

using korvan::ZindleExtensions;

class ShapeComponentTest : public uitest::UiScene {};

TEST_F(ShapeComponentTest, RoundedRectRadiiWritesClampAndCount)
{
    auto* shape = Widget<korvan::UIRoundedRect>("rounded", {200, 200}, {60, 40});
    const float big[] = {100, 100, 100, 100};
    // A radius may reach half the shorter side, so with a height of 40 the requested 100 becomes
    // 20.
    shape->SetCornerRadii(std::span<const float>(big));
    EXPECT_EQ(shape->cornerRadii(), (std::array<float, 4>{20, 20, 20, 20}));
    const float two[] = {5, 6};
    // A shorter span writes only the leading corners, and the last two keep their earlier 20.
    shape->SetCornerRadii(std::span<const float>(two));
    EXPECT_EQ(shape->cornerRadii(), (std::array<float, 4>{5, 6, 20, 20}));
    // An absent value leaves the radii as they are and does not reset them.
    shape->SetCornerRadii(std::nullopt);
    EXPECT_EQ(shape->cornerRadii(), (std::array<float, 4>{5, 6, 20, 20}));

    shape->SetCornerResolution(2);
    shape->Rebuild();
    // 4 corners × 3 quads, 4 strips and the middle, 4 vertices each.
    EXPECT_EQ(shape->drawItem().vertices.size(), (4u * 3u + 5u) * 4u);
    // Border mode leaves out the middle quad, so the count falls from 17 quads (68 vertices) to 16
    // quads (64 vertices).
    shape->SetShapeFillMode(korvan::UIRoundedRect::ShapeFillMode::Border);
    shape->Rebuild();
    EXPECT_EQ(shape->drawItem().vertices.size(), (4u * 3u + 4u) * 4u);
}

TEST_F(ShapeComponentTest, CircleRebuildsOnChangeOnly)
{
    auto* circle = Widget<korvan::UICircle>("circle", {200, 200}, {100, 50});
    circle->SetResolution(8);
    circle->Rebuild();
    // The segments are separate triangles that share no vertices, so 8 of them take 24.
    EXPECT_EQ(circle->drawItem().vertices.size(), 8u * 3u);
    circle->SetFillAmount(0.25f);
    EXPECT_TRUE(circle->verticesDirty());
    circle->Rebuild();
    // A quarter of the 8 segments is 2 triangles, or 6 vertices.
    EXPECT_EQ(circle->drawItem().vertices.size(), 2u * 3u);
    circle->SetFillAmount(0.25f);
    EXPECT_FALSE(circle->verticesDirty()); // an equal value changes nothing
    // Radius from the shorter side.
    EXPECT_NEAR(circle->drawItem().vertices[0].position.x, 25.0f, 1e-4f);
}

TEST_F(ShapeComponentTest, SdfImageCarriesItsWindowAndDrawsPlainWithoutAPicture)
{
    canvas->SetScaleFactor(2.0f);
    auto* sdf = Widget<korvan::SdfImage>("sdf", {300, 300}, {64, 64});
    sdf->gameObject()->GetComponent<engine::Image>()->SetEnabled(false); // the plain image beside it
    Step();
    sdf->Rebuild();
    ASSERT_EQ(sdf->drawItem().vertices.size(), 4u);
    EXPECT_EQ(sdf->drawItem().vertices[0].uv1, glm::vec2(0.0f)); // a plain image's quad

    sdf->SetTexture("ui/sdf/circle");
    sdf->SetTextureSize({128, 128});
    Step();
    sdf->Rebuild();
    const auto& v = sdf->drawItem().vertices;
    ASSERT_EQ(v.size(), 4u);
    // The second UV set carries the window around 0.5 and not a texture position: 0.5 - 0.125 in x
    // and 0.5 + 0.125 in y.
    EXPECT_NEAR(v[0].uv1.x, 0.375f, 1e-4f);
    EXPECT_NEAR(v[0].uv1.y, 0.625f, 1e-4f);
    // The corners run bottom left, top left, top right, bottom right, and the index list below
    // relies on that order to split the quad along the diagonal from 0 to 2.
    EXPECT_EQ(v[0].uv0, glm::vec2(0, 0));
    EXPECT_EQ(v[1].uv0, glm::vec2(0, 1));
    EXPECT_EQ(v[2].uv0, glm::vec2(1, 1));
    EXPECT_EQ(v[3].uv0, glm::vec2(1, 0));
    EXPECT_EQ(v[0].normal, glm::vec3(0, 0, -1));
    EXPECT_EQ(sdf->drawItem().indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));

    // A trimmed picture: a 100 × 100 region with 14 texels of margin on each
    // side draws inset by 14 / 128 of the rectangle, and its window follows
    // the region's diagonal.
    sdf->SetTextureSize({100, 100});
    // The margins make up the full picture again: 14 + 100 + 14 = 128.
    sdf->SetPadding({14, 14, 14, 14});
    Step();
    sdf->Rebuild();
    const auto& t = sdf->drawItem().vertices;
    // 14 / 128 of the 64-unit side is 7, so the quad starts at -25 and is 50 wide.
    EXPECT_NEAR(t[0].position.x, -32.0f + 7.0f, 1e-3f);
    EXPECT_NEAR(t[2].position.y, 32.0f - 7.0f, 1e-3f);
    // The square roots cancel, leaving 12.5 / 100 = 0.125. That is below the cap of 0.49, and the
    // window is as wide as for the untrimmed picture because texels and drawn size shrink in the
    // same ratio.
    const float half = std::min(0.49f, std::sqrt(2.0f) * 100.0f * 0.125f / (2.0f * std::sqrt(2.0f) * 50.0f));
    EXPECT_NEAR(t[0].uv1.x, 0.5f - half, 1e-4f);
}

// Adds nothing to Button; it exists to have a different exact type.
class FancyButton : public engine::Button {};

TEST_F(ShapeComponentTest, FillTableByExactKind)
{
    auto* button = Widget<engine::Button>("button", {100, 100});
    auto* fancy = Widget<FancyButton>("fancy", {100, 200});
    int clicks = 0;
    std::function<void()> click = [&] { ++clicks; };
    ZindleExtensions::Set(button, click);
    ZindleExtensions::Set(button, click); // one more listener per call
    ZindleExtensions::Set(fancy, click);  // a derived kind is not in the table
    button->onClick().Invoke();
    fancy->onClick().Invoke();
    // Both clicks come from the plain button, which holds the listener twice. The derived one
    // received none.
    EXPECT_EQ(clicks, 2);

    auto* toggle = Widget<engine::Toggle>("toggle", {100, 300});
    std::vector<bool> values;
    // The lambda is wrapped explicitly so that the value handed over is a
    // std::function<void(bool)> and not the closure's own type.
    ZindleExtensions::Set(toggle, std::function<void(bool)>([&](bool on) { values.push_back(on); }));
    toggle->onValueChanged().Invoke(true);
    EXPECT_EQ(values, (std::vector<bool>{true}));

    auto* image = Widget<engine::Button>("pic", {300, 100})->gameObject()->GetComponent<engine::Image>();
    ZindleExtensions::Set(image, std::string("ui/icons/coin"));
    EXPECT_EQ(image->texture(), "ui/icons/coin");
    // A value of an unsuitable type clears the picture instead of keeping the old one.
    ZindleExtensions::Set(image, 7);
    EXPECT_EQ(image->texture(), "");

    auto* sdf = Widget<korvan::SdfImage>("sdf", {300, 300});
    ZindleExtensions::Set(sdf, std::string("ui/sdf/star"));
    EXPECT_EQ(sdf->texture(), "ui/sdf/star");

    auto* textObject = engine::GameObject::Create("text", canvas->transform());
    textObject->AddComponent<engine::RectTransform>();
    auto* text = textObject->AddComponent<engine::Text>();
    ZindleExtensions::Set(text, std::string("Hello"));
    EXPECT_EQ(text->text(), "Hello");
    // The number is not converted to "3.5"; as with the image, an unsuitable type leaves the
    // property empty.
    ZindleExtensions::Set(text, 3.5);
    EXPECT_EQ(text->text(), "");
}

} // namespace
