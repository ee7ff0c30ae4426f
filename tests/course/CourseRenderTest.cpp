#include <gtest/gtest.h>

#include "course/CourseFixture.h"
#include "course/CourseStage.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Screen.h"

namespace korvan {
namespace {

// The built course drawn off-screen from the stage's fixed camera.
class CourseRenderTest : public testing::CourseFixture {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        CourseFixture::SetUp();
        window = SharedWindow();
        if (!window)
            GTEST_SKIP() << "no GL context: " << error_;
        engine::Screen::SetSize(kWidth, kHeight);
        engine::Engine::SetRenderer(&window->renderer());
        engine::Shader::ResetGlobals();
    }

    void TearDown() override
    {
        engine::Engine::SetRenderer(nullptr);
        CourseFixture::TearDown();
        engine::Screen::Reset();
        engine::Shader::ResetGlobals();
    }

    // One window for the whole test process, kept open to the end: the GL
    // driver loses a little memory whenever a context is torn down.
    static engine::Window* SharedWindow()
    {
        static engine::Window* shared = [] {
            auto* w = new engine::Window();
            if (!w->Open("course render test", kWidth, kHeight, &error_, engine::Window::Mode::Offscreen)) {
                delete w;
                return static_cast<engine::Window*>(nullptr);
            }
            return w;
        }();
        return shared;
    }

    static inline std::string error_;
    engine::Window* window = nullptr;
};

TEST_F(CourseRenderTest, RoadUnderTheCameraSkyAbove)
{
    CourseStage stage = CourseStage::Build(1234);
    ASSERT_TRUE(stage.builder && stage.camera);
    ASSERT_TRUE(stage.builder->GetLastSection());
    EXPECT_GE(stage.builder->GetLastSection()->endPoint->position().z, 140.0f);
    Step(2);
    window->glRenderer().RequestCapture();
    Step();
    auto frame = window->glRenderer().TakeCapture();
    ASSERT_TRUE(frame);
    // Straight below the view's centre: the road's dark grey asphalt.
    const engine::Color32 road = frame->GetPixel(kWidth / 2 - 8, 6);
    EXPECT_LT(road.r, 110);
    EXPECT_GT(road.r, 25);
    EXPECT_LT(std::abs(road.r - road.b), 24);
    EXPECT_LT(std::abs(road.g - road.b), 24);
    // High above the street's far end: the sky.
    const engine::Color32 sky = frame->GetPixel(kWidth / 2, kHeight - 3);
    const engine::Color32 want = stage.camera->backgroundColor.ToColor32();
    EXPECT_NEAR(sky.r, want.r, 6);
    EXPECT_NEAR(sky.g, want.g, 6);
    EXPECT_NEAR(sky.b, want.b, 6);
    // The street is lined by buildings: the left edge half-way up is no sky.
    const engine::Color32 side = frame->GetPixel(2, kHeight / 2);
    EXPECT_FALSE(std::abs(side.r - want.r) < 6 && std::abs(side.g - want.g) < 6 && std::abs(side.b - want.b) < 6);
    for (const auto& e : errors)
        ADD_FAILURE() << e;
}

} // namespace
} // namespace korvan
