#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/mat4x4.hpp>

#include "UiSceneSupport.h"
#include "engine/scene/Screen.h"
#include "engine/scene/UICanvas.h"
#include "ui/PopupDialog.h"
#include "ui/UIRoundedRect.h"
#include "ui/UIScreen.h"

namespace {

// An off-screen canvas that fills the submitted triangles with their vertex
// colours (textures read as white), blending over what is there, into an
// RGBA picture with its origin at the bottom left.
class RasterCanvas : public engine::UICanvas {
public:
    RasterCanvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w * h)) {}

    glm::vec2 size() const override { return {static_cast<float>(w_), static_cast<float>(h_)}; }
    void BeginFrame() override { std::fill(pixels_.begin(), pixels_.end(), engine::Color::Black()); }
    void Submit(const engine::UIDrawItem& item) override
    {
        for (size_t t = 0; t + 2 < item.indices.size(); t += 3) {
            const engine::UIVertex* v[3] = {&item.vertices[item.indices[t]], &item.vertices[item.indices[t + 1]],
                                            &item.vertices[item.indices[t + 2]]};
            glm::vec2 p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = glm::vec2(item.transform * glm::vec4(v[i]->position, 1.0f));
            Fill(p, v, item.clipRect);
        }
    }

    engine::Color At(int x, int y) const { return pixels_[static_cast<size_t>(y * w_ + x)]; }

private:
    void Fill(const glm::vec2 (&p)[3], const engine::UIVertex* const (&v)[3], const glm::vec4& clip)
    {
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (std::fabs(area) < 1e-6f)
            return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const glm::vec2 c(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                if (clip.z > 0.0f && (c.x < clip.x || c.y < clip.y || c.x > clip.x + clip.z || c.y > clip.y + clip.w))
                    continue;
                const float w0 = ((p[1].x - c.x) * (p[2].y - c.y) - (p[2].x - c.x) * (p[1].y - c.y)) / area;
                const float w1 = ((p[2].x - c.x) * (p[0].y - c.y) - (p[0].x - c.x) * (p[2].y - c.y)) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                    continue;
                const engine::Color src = v[0]->color * w0 + v[1]->color * w1 + v[2]->color * w2;
                engine::Color& dst = pixels_[static_cast<size_t>(y * w_ + x)];
                dst = engine::Color(src.r * src.a + dst.r * (1 - src.a), src.g * src.a + dst.g * (1 - src.a),
                                    src.b * src.a + dst.b * (1 - src.a), 1.0f);
            }
        }
    }

    int w_, h_;
    std::vector<engine::Color> pixels_;
};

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

    RasterCanvas raster{200, 150};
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
