/*
 * Exercises small display components: a frame-rate readout, a colour cycle, a texture fit, a
 * projector shadow, a scaled render target, a recording marker and a row of texts. Pure
 * calculations are called on plain objects or static functions, while behaviour tied to activation
 * runs on game objects inside the engine fixture. The render-target component publishes itself
 * through a static pointer, so the fixture clears that pointer after every test.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Projector.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/FPSCounter.h"
#include "ui/FilledGraphicItem.h"
#include "ui/IUngroundable.h"
#include "ui/ImageColourCycle.h"
#include "ui/ProjectorShadow.h"
#include "ui/RawImagePreserveAspect.h"
#include "ui/RecordingIndicator.h"
#include "ui/RenderTargetCamera.h"

namespace {

using engine::Color;

class DisplayComponents : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        korvan::RenderTargetCamera::instance = nullptr;
        EngineFixture::TearDown();
    }
};

TEST(FPSReadout, DigitsAndWrap)
{
    korvan::FPSCounter counter;
    // Decimals are cut, not rounded: 60.127 would otherwise read 60.13.
    EXPECT_EQ(counter.ToNumber(60.127f), "60.12 FPS");
    EXPECT_EQ(counter.ToNumber(7.5f), "7.50 FPS");
    EXPECT_EQ(counter.ToNumber(123.456f), "123.45 FPS");
    // The thousand is dropped, and 20 is printed without a leading zero.
    EXPECT_EQ(counter.ToNumber(1020.0f), "20.00 FPS");
    EXPECT_EQ(counter.ToNumber(0.0f), "0.00 FPS");
}

TEST_F(DisplayComponents, FrameRateColoursByThreshold)
{
    auto* go = engine::GameObject::Create("fps");
    go->AddComponent<engine::RectTransform>();
    auto* text = go->AddComponent<engine::Text>();
    auto* counter = go->AddComponent<korvan::FPSCounter>();
    struct Case {
        float fps;
        Color colour;
    } cases[] = {{9.0f, Color(1, 0, 0, 1)}, {29.0f, Color(1, 0.92f, 0.016f, 1)}, {45.0f, Color(0, 1, 0, 1)}};
    for (const auto& c : cases) {
        // Gives every case a full measuring window. The loop then feeds frames of 1/fps seconds,
        // at most 100 of them, which is about 2.2 s at 45 fps, so the readout has to refresh
        // within that time.
        counter->timeleft = counter->updateInterval;
        for (int i = 0; i < 100 && counter->frames >= 0 && counter->timeleft > 0.0f; ++i)
            counter->Tick(1.0f / c.fps);
        EXPECT_EQ(text->color(), c.colour) << c.fps;
    }
    // The text still shows the last case, 45 fps.
    EXPECT_EQ(text->text().substr(0, 5), "45.00");
}

TEST(ColourCycle, PingPongsOverTheDuration)
{
    korvan::ImageColourCycle cycle;
    cycle.colorStart = Color(0, 0, 0, 0);
    cycle.colorEnd = Color(1, 1, 1, 1);
    cycle.duration = 2.0f;
    EXPECT_FLOAT_EQ(cycle.ColourAt(1.0f).r, 0.5f);
    EXPECT_FLOAT_EQ(cycle.ColourAt(2.0f).r, 1.0f);
    // The way back takes another full duration, so 3 s is halfway down and 4 s ends one round
    // trip.
    EXPECT_FLOAT_EQ(cycle.ColourAt(3.0f).r, 0.5f);
    EXPECT_FLOAT_EQ(cycle.ColourAt(4.0f).r, 0.0f);
}

TEST(SquareTextureFit, WideTallAndSquare)
{
    using korvan::RawImagePreserveAspect;
    // The result is x, y, width, height. A ratio of 2 doubles the width and keeps it centred: (1 -
    // 2) / 2 = -0.5.
    EXPECT_EQ(RawImagePreserveAspect::UvRectFor(2.0f, {0, 0, 1, 1}), glm::vec4(-0.5f, 0, 2, 1));
    // A ratio below one stretches the height instead: 1 / 0.5 = 2.
    EXPECT_EQ(RawImagePreserveAspect::UvRectFor(0.5f, {0, 0, 1, 1}), glm::vec4(0, -0.5f, 1, 2));
    EXPECT_EQ(RawImagePreserveAspect::UvRectFor(1.0f, {0.1f, 0.2f, 0.3f, 0.4f}), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

// A course object that can be knocked over.
class Knockable : public engine::Component, public korvan::IUngroundable {
public:
    // ProjectorShadow cannot know this local type, so it can reach the event only through
    // IUngroundable.
    engine::Event<> unground;
    engine::Event<>& onUnground() override { return unground; }
};

TEST_F(DisplayComponents, ShadowGoesOnceAndReturnsWithReuse)
{
    auto* body = engine::GameObject::Create("pedestrian");
    auto* knock = body->AddComponent<Knockable>();
    auto* shadowObject = engine::GameObject::Create("shadow", body->transform());
    // Kept inactive while it is built, so that activation happens with both components present.
    shadowObject->SetActive(false);
    auto* projector = shadowObject->AddComponent<engine::Projector>();
    auto* shadow = shadowObject->AddComponent<korvan::ProjectorShadow>();
    shadowObject->SetActive(true);
    EXPECT_TRUE(projector->enabled());
    knock->unground.Invoke();
    // A repeated event must leave the projector off.
    knock->unground.Invoke();
    EXPECT_FALSE(projector->enabled());
    EXPECT_TRUE(shadow->isUnshadowed);
    // Only the parent is switched; the shadow's object follows it through the hierarchy.
    body->SetActive(false); // back to its pool
    body->SetActive(true);
    EXPECT_TRUE(projector->enabled());
    EXPECT_FALSE(shadow->isUnshadowed);
}

TEST_F(DisplayComponents, RenderTargetScalesTheScreenAndDetachesCamerasFirst)
{
    engine::Screen::SetSize(1920, 1080);
    auto* cameraObject = engine::GameObject::Create("camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    auto* go = engine::GameObject::Create("target");
    auto* rt = go->AddComponent<korvan::RenderTargetCamera>();
    rt->targetCameras.emplace_back(camera);
    EXPECT_EQ(korvan::RenderTargetCamera::instance, rt);
    rt->UpdateTargetScale(0.75f);
    ASSERT_TRUE(rt->target);
    // 1920 × 0.75 = 1440 and 1080 × 0.75 = 810.
    EXPECT_EQ(rt->target->width(), 1440);
    EXPECT_EQ(rt->target->height(), 810);
    EXPECT_EQ(camera->targetTexture(), rt->target);

    // A handle of our own, because rt->target is empty after the deactivation and the old
    // texture's camera list must still be read.
    engine::RenderTextureRef old = rt->target;
    go->SetActive(false);
    EXPECT_FALSE(rt->target);
    EXPECT_EQ(camera->targetTexture(), nullptr) << "the camera no longer points at the released texture";
    EXPECT_TRUE(old->cameras().empty());

    go->SetActive(true);
    // At full scale no render target is needed: the component switches its own object off and
    // gives up the static instance.
    rt->UpdateTargetScale(1.0f);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(korvan::RenderTargetCamera::instance, nullptr);
}

TEST_F(DisplayComponents, RecordingMarkerHidesAndRowsFillWhatExists)
{
    auto* marker = engine::GameObject::Create("rec");
    marker->AddComponent<korvan::RecordingIndicator>();
    EXPECT_FALSE(marker->activeSelf());

    auto* root = engine::GameObject::Create("row");
    korvan::FilledGraphicItem row(root->transform());
    auto* a = engine::GameObject::Create("a", root->transform())->AddComponent<engine::Text>();
    auto* b = engine::GameObject::Create("b", root->transform())->AddComponent<engine::Text>();
    row.AddGraphic(a);
    row.AddGraphic(b);
    // Values go to the graphics in the order they were added; the third has no graphic and is
    // dropped.
    row.FillGraphics({std::string("one"), std::string("two"), std::string("three")});
    EXPECT_EQ(a->text(), "one");
    EXPECT_EQ(b->text(), "two");
    row.SetActive(false);
    EXPECT_FALSE(row.active());
}

} // namespace
