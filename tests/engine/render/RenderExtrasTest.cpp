// Particles, lines, decals and debug lines drawn by the GL renderer,
// checked at sampled pixels.
#include "engine/render/DebugDraw.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/scene/RenderSettings.h"

namespace enginetest {
namespace {

using engine::Color;

class RenderExtrasTest : public GlFixture {
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        // A skip in the base class only returns from its own SetUp, and control comes back here.
        // Without this check the setup would go on with no window.
        if (IsSkipped())
            return;
        // Fog would tint the sampled colours, which are compared with the plain material colours.
        engine::RenderSettings::Current().fog = false;
        camera = AddCamera({0, 0, -5}, {0, 0, 0});
    }

    // The brightest pixel around a point (for one-pixel lines).
    static Color Around(const engine::Texture& t, const glm::vec3& screen)
    {
        // Searches the 3 × 3 pixels around the point and keeps the one with the largest sum of
        // red, green and blue. Rounding may put a thin line one pixel away from the projected
        // point. With nothing brighter around, the result stays black, which also lets it prove
        // that a line is gone.
        Color best{0, 0, 0, 1};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Color c = At(t, static_cast<int>(screen.x) + dx, static_cast<int>(screen.y) + dy);
                if (c.r + c.g + c.b > best.r + best.g + best.b)
                    best = c;
            }
        return best;
    }

    // Made by SetUp for each test and owned by its game object, so nothing is deleted here.
    engine::Camera* camera = nullptr;
};

TEST_F(RenderExtrasTest, ParticleBurstDrawsAsBillboards)
{
    auto* go = engine::GameObject::Create("Sparks");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    // Ends whatever the new component may have started with its defaults, leaving only the
    // particle emitted below.
    ps->Stop(engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = 1.0f;
    ps->main.startColor = Color(1, 0.5f, 0, 1);
    ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->shape.enabled = false;
    auto* renderer = go->AddComponent<engine::ParticleSystemRenderer>();
    renderer->SetSharedMaterial(MakeMaterial("Particles/AlphaBlended", Color::White()));
    // Emitted before the object moves: the particle must keep the place of its birth, the origin.
    ps->Emit(1);
    go->transform()->SetPosition({1.5f, 0, 0}); // a world-space particle stays behind

    auto frame = Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0, 0, 0})), {1, 0.5f, 0, 1}));
    // The quad reaches 0.5 from its centre. A point 0.4 out on both axes is inside a square but
    // outside a circle of that radius, so it shows that the corners are filled; 0.7 is past the
    // edge.
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0.4f, 0.4f, 0})), {1, 0.5f, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0.7f, 0, 0})), {0, 0, 0, 1})) << "outside the quad";
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({1.5f, 0, 0})), {0, 0, 0, 1}));

    // The same scene must turn black here, proving that the colour came from the particle.
    ps->Clear();
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0, 0, 0})), {0, 0, 0, 1}));
}

TEST_F(RenderExtrasTest, LinesDecalsAndDebugLinesShow)
{
    auto* lineObject = engine::GameObject::Create("Line");
    auto* line = lineObject->AddComponent<engine::LineRenderer>();
    line->SetPositions({{-1.5f, -1.2f, 0}, {1.5f, -1.2f, 0}});
    // The line covers y from -1.4 to -1.0, so the sample at -1.5 further down falls just below it.
    line->startWidth = line->endWidth = 0.4f;
    line->SetSharedMaterial(MakeMaterial("Unlit", {1, 0, 0, 1}));

    // A grey wall behind, with a green square projected onto its middle.
    AddMesh(engine::Primitives::Quad(2.0f), MakeMaterial("Unlit", {0.5f, 0.5f, 0.5f, 1}), {0, 0.5f, 2}, "Wall");
    auto* shadowObject = engine::GameObject::Create("Shadow");
    // Left unturned, the projector looks along +z, from z = -1 at the wall at z = 2.
    shadowObject->transform()->SetPosition({0, 0.5f, -1});
    auto* shadow = shadowObject->AddComponent<engine::Projector>();
    shadow->orthographic = true;
    // Half the height, so the green square reaches 0.25 from its centre, and the wall sample at x
    // = 0.7 lies well clear of it.
    shadow->orthographicSize = 0.25f;
    shadow->SetSharedMaterial(MakeMaterial("Unlit", {0, 1, 0, 1}));

    // The GL window and its renderer are shared by the whole process, so the attachment outlives
    // this test. The flag keeps a repeated run from attaching a second time.
    static bool attached = false;
    if (!attached) {
        engine::DebugDraw::AttachTo(gl());
        attached = true;
    }
    // Debug lines are global state; any left by earlier code would spoil the count at the end.
    engine::DebugDraw::Clear();
    engine::DebugDraw::Line({-2, 1.6f, 0}, {2, 1.6f, 0}, {1, 1, 0, 1}, 0.0f, false);

    auto frame = Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0, -1.2f, 0})), {1, 0, 0, 1})) << "the line";
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0, -1.5f, 0})), {0, 0, 0, 1})) << "below the line";
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0, 0.5f, 2})), {0, 1, 0, 1})) << "the decal";
    EXPECT_TRUE(Near(At(*frame, camera->WorldToScreenPoint({0.7f, 0.5f, 2})), {0.5f, 0.5f, 0.5f, 1})) << "the wall";
    // Builds with debug drawing switched off have no line to find, while the checks after the next
    // frame hold in both.
    if (engine::DebugDraw::kEnabled) {
        EXPECT_TRUE(Near(Around(*frame, camera->WorldToScreenPoint({0, 1.6f, 0})), {1, 1, 0, 1})) << "the debug line";
    }

    // A frame later the one-frame debug line is gone.
    frame = Frame();
    EXPECT_TRUE(Near(Around(*frame, camera->WorldToScreenPoint({0, 1.6f, 0})), {0, 0, 0, 1}));
    EXPECT_EQ(engine::DebugDraw::lineCount(), 0u);
}

} // namespace
} // namespace enginetest
