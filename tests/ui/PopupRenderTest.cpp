#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/mat4x4.hpp>

#include "UiSceneSupport.h"
#include "support/RasterCanvas.h"
#include "engine/scene/Screen.h"
#include "engine/scene/UICanvas.h"
#include "ui/PopupDialog.h"
#include "ui/UIRoundedRect.h"
#include "ui/UIScreen.h"

namespace {

class PlainScreen : public korvan::UIScreen {
public:
    void Enabled() override {}
};

class PopupRenderTest : public uitest::UiScene {
protected:
    void SetUp() override
    {
        UiScene::SetUp();
        engine::Engine::SetCanvas(&raster);
        engine::Screen::SetSize(200, 150);
        korvan::Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<korvan::Gamepad>();
    }
    void TearDown() override
    {
        UiScene::TearDown();
        engine::Engine::SetCanvas(nullptr);
        engine::Screen::Reset();
    }
    // A full-canvas rectangle under a parent.
    engine::GameObject* Fill(const char* name, engine::Transform* parent)
    {
        auto* go = engine::GameObject::Create(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->SetAnchors({0, 0}, {1, 1});
        r->SetSizeDelta({0, 0});
        return go;
    }
    static void ExpectColour(const engine::Color& c, float r, float g, float b)
    {
        EXPECT_NEAR(c.r, r, 0.02f);
        EXPECT_NEAR(c.g, g, 0.02f);
        EXPECT_NEAR(c.b, b, 0.02f);
    }

    // Textures read as white: the boxes are filled whole.
    testsupport::RasterCanvas raster{200, 150, engine::Color::Black(), false};
};

TEST_F(PopupRenderTest, PopupDimsTheScreenAndDrawsItsPanelOverIt)
{
    // The screen: a blue background and a red button at its lower left.
    auto* screenObject = Fill("screen", canvas->transform());
    screenObject->AddComponent<engine::Image>()->SetColor(engine::Color(0, 0, 1, 1));
    screenObject->AddComponent<PlainScreen>();
    Widget<engine::Button>("play", {30, 20}, {40, 20}, screenObject->transform())
        ->gameObject()
        ->GetComponent<engine::Image>()
        ->SetColor(engine::Color(1, 0, 0, 1));

    // The popup: a half-black veil over everything and a white rounded panel
    // with a green button in the middle.
    auto* popupObject = Fill("popup", canvas->transform());
    popupObject->SetActive(false);
    popupObject->AddComponent<engine::Image>()->SetColor(engine::Color(0, 0, 0, 0.5f));
    auto* popup = popupObject->AddComponent<korvan::PopupDialog>();
    auto* panel = Widget<korvan::UIRoundedRect>("panel", {100, 75}, {120, 80}, popupObject->transform());
    panel->gameObject()->GetComponent<engine::Image>()->SetEnabled(false);
    const float radii[] = {12, 12, 12, 12};
    panel->SetCornerRadii(std::span<const float>(radii));
    auto* ok = Widget<engine::Button>("ok", {60, 20}, {40, 16}, panel->transform());
    ok->gameObject()->GetComponent<engine::Image>()->SetColor(engine::Color(0, 1, 0, 1));
    popup->firstSelected = ok;

    Step(2);
    ExpectColour(raster.At(5, 140), 0, 0, 1);  // the screen alone
    ExpectColour(raster.At(30, 20), 1, 0, 0);  // its button

    popup->Show();
    Step(2);
    ExpectColour(raster.At(5, 140), 0, 0, 0.5f);  // veiled
    ExpectColour(raster.At(30, 20), 0.5f, 0, 0);  // the screen's button under the veil
    ExpectColour(raster.At(100, 100), 1, 1, 1);   // the panel (its upper middle)
    ExpectColour(raster.At(100, 55), 0, 1, 0);    // the panel's button
    ExpectColour(raster.At(41, 36), 0, 0, 0.5f);  // outside the panel's rounded corner
    ExpectColour(raster.At(47, 42), 1, 1, 1);     // inside it

    // Back closes it and the screen shows as before.
    input.SetKey(engine::KeyCode::Escape, true);
    Step();
    input.SetKey(engine::KeyCode::Escape, false);
    Step();
    EXPECT_FALSE(popupObject->activeSelf());
    ExpectColour(raster.At(5, 140), 0, 0, 1);
}

} // namespace
