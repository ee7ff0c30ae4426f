// The course's posters as a player meets them: hidden when their section
// comes into play, their picture on the panel a few frames later (loaded in
// the background), drawn off-screen and sampled.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "core/SessionTally.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Transform.h"
#include "world/PosterLoader.h"

namespace korvan {
namespace {

class PosterSessionTest : public GameProcessFixture {
protected:
    void TearDown() override { EndSession(); }
};

int Distance(engine::Color32 a, engine::Color32 b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_F(PosterSessionTest, APostersPictureIsOnItsPanelAFewFramesAfterItShows)
{
    StartSession(7);
    // Each poster from the frame its object is first seen active.
    std::map<PosterLoader*, int> firstSeen;
    std::map<PosterLoader*, bool> hiddenAtFirst;
    PosterLoader* shown = nullptr;
    int frame = 0, framesToShow = -1;
    auto watch = [&] {
        ++frame;
        for (PosterLoader* poster : engine::GameObject::FindObjectsOfType<PosterLoader>()) {
            auto* renderer = poster->gameObject()->GetComponent<engine::MeshRenderer>();
            if (!renderer)
                continue;
            if (firstSeen.emplace(poster, frame).second)
                hiddenAtFirst[poster] = !renderer->enabled();
            if (!shown && hiddenAtFirst[poster] && renderer->enabled()) {
                shown = poster;
                framesToShow = frame - firstSeen[poster];
            }
        }
        return shown != nullptr;
    };
    ASSERT_TRUE(StepUntil(watch, 60 * 60)) << "a poster of the course was hidden, then shown";
    EXPECT_LE(framesToShow, 30);
    EXPECT_GE(SessionTally::Count("posters"), 1);
    auto* renderer = shown->gameObject()->GetComponent<engine::MeshRenderer>();
    const auto material = renderer->sharedMaterial();
    ASSERT_TRUE(material && material->mainTexture);
    EXPECT_EQ(material->shader(), PosterLoader::SHADER);
    const std::shared_ptr<engine::Texture> picture = material->mainTexture;
    ASSERT_EQ(picture->width(), 128);
    ASSERT_EQ(picture->height(), 192);

    constexpr int W = 160, H = 120;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    // An eye 1.6 m in front of the poster, alone on the screen.
    std::vector<engine::Camera*> others = engine::Camera::allCameras();
    for (engine::Camera* c : others)
        c->SetEnabled(false);
    const bool fog = engine::RenderSettings::Current().fog;
    engine::RenderSettings::Current().fog = false;
    engine::Transform* panel = shown->transform();
    engine::GameObject* eye = engine::GameObject::Create("PosterEye");
    eye->transform()->SetPosition(panel->position() + panel->forward() * 1.6f);
    eye->transform()->LookAt(panel->position());
    auto* cam = eye->AddComponent<engine::Camera>();
    cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    cam->backgroundColor = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
    DrawInto(*window, W, H);
    // The picture's middle row: the disc in the middle, the sky at either
    // side (the picture is the same seen from either face).
    struct Point {
        float along; // metres from the poster's middle, along its width
        int u;       // the picture's column there
        glm::vec3 at{0.0f};
    };
    std::vector<Point> points = {{0.0f, 64}, {0.1f, 70}, {-0.1f, 57}, {0.8f, 13}, {-0.8f, 13}};
    for (Point& p : points)
        p.at = cam->WorldToScreenPoint(panel->position() + panel->right() * p.along);
    const auto captured = CaptureFrame(*window);
    ASSERT_TRUE(captured);
    int matched = 0;
    for (const Point& p : points) {
        const engine::Color32 want = picture->GetPixel(p.u, 96);
        const engine::Color32 got = captured->GetPixel(static_cast<int>(p.at.x), static_cast<int>(p.at.y));
        SCOPED_TRACE(testing::Message() << p.along << " m: " << int(got.r) << "," << int(got.g) << "," << int(got.b));
        EXPECT_LT(Distance(got, want), 40);
        matched += Distance(got, want) < 40;
    }
    EXPECT_EQ(matched, 5);
    EXPECT_NE(picture->GetPixel(64, 96), picture->GetPixel(13, 96)) << "disc and sky differ";

    engine::Object::Destroy(eye);
    engine::RenderSettings::Current().fog = fog;
    for (engine::Camera* c : others)
        c->SetEnabled(true);
}

} // namespace
} // namespace korvan
