/*
 * Checks particle systems by driving their clock by hand and reading the particles back, without
 * drawing. A test takes a quiet system from the fixture, sets the modules it needs, then creates
 * particles with Play or Emit and advances them with Simulate. Counts, bounds and states are
 * compared with values worked out from the burst times, rates and lifetimes. The last test turns
 * particles into quads for a hand-made view and loads a system from a JSON template.
 */
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderView.h"
#include "engine/scene/Templates.h"

using namespace engine;

namespace {

class ParticleSystemTest : public enginetest::EngineFixture {
protected:
    // A still system: particles stay where they are born and live 2 s.
    ParticleSystem* MakeSystem(const glm::vec3& position = glm::vec3(0.0f))
    {
        GameObject* go = GameObject::Create("Particles");
        go->transform()->SetPosition(position);
        auto* ps = go->AddComponent<ParticleSystem>();
        // The fields below can only be set once the component exists, and by then it may already
        // be playing with its defaults. Stopping and clearing first leaves no particles from that
        // moment to disturb the counts.
        ps->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->main.playOnAwake = false;
        ps->main.loop = false;
        ps->main.duration = 1.0f;
        ps->main.startLifetime = 2.0f;
        ps->main.startSpeed = 0.0f;
        ps->main.startSize = 0.5f;
        // In world space a particle's position can be compared with world coordinates directly.
        // Tests of local simulation switch this and convert with simulationToWorld.
        ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
        // With no steady rate, particles come only from the bursts or Emit calls of the test, so
        // counts are exact.
        ps->emission.rateOverTime = 0.0f;
        // A fixed seed makes the random positions and counts repeat from run to run. The checks
        // still use ranges, so they do not depend on the particular numbers drawn.
        ps->randomSeed = 1234;
        return ps;
    }
};

} // namespace

TEST_F(ParticleSystemTest, BurstGivesItsCountInsideTheBoxAndDiesAway)
{
    ParticleSystem* ps = MakeSystem({10, 0, 0});
    ps->shape.shapeType = ParticleSystemShapeType::Box;
    ps->shape.scale = {2, 4, 6};
    // At time 0, between 25 and 25 particles, so the count is fixed, in a single cycle.
    ps->emission.bursts = {ParticleSystem::Burst{0.0f, 25, 25, 1, 0.01f, 1.0f}};
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.1f);
    ASSERT_EQ(ps->particleCount(), 25);

    const Bounds b = ps->bounds();
    for (int axis = 0; axis < 3; ++axis) {
        // The box spans 9 to 11, -2 to 2 and -3 to 3. Bounds cover the quads and not just the
        // centres, hence the extra 0.25, half of the start size.
        const float lo = glm::vec3(9, -2, -3)[axis] - 0.25f;
        const float hi = glm::vec3(11, 2, 3)[axis] + 0.25f;
        EXPECT_GE(b.min()[axis], lo - 1e-4f);
        EXPECT_LE(b.max()[axis], hi + 1e-4f);
    }
    // 25 particles spread over a 2 × 4 × 6 box: the bounds fill most of it.
    EXPECT_GT(b.size().z, 3.0f);
    for (const auto& p : ps->particles()) {
        EXPECT_TRUE(Bounds(glm::vec3(10, 0, 0), glm::vec3(2, 4, 6)).Contains(p.position));
        EXPECT_FLOAT_EQ(p.startSize, 0.5f);
    }

    // The emission ends with the duration, the particles with their lifetime.
    ps->Simulate(1.0f);
    // Now at 1.1 s: past the duration of 1 s, but short of the 2 s lifetime. The system therefore
    // no longer emits, yet counts as playing while particles are alive.
    EXPECT_EQ(ps->particleCount(), 25);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(1.0f);
    // At 2.1 s the particles born at time 0 have outlived their 2 s, and with the last of them the
    // system stops by itself.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // With no particles the bounds shrink to a point at the system's own position, not at the
    // world origin.
    EXPECT_EQ(ps->bounds().size(), glm::vec3(0.0f));
    EXPECT_EQ(ps->bounds().center, glm::vec3(10, 0, 0));
}

TEST_F(ParticleSystemTest, BurstCyclesRandomCountsAndLoops)
{
    ParticleSystem* ps = MakeSystem();
    // Three particles in each of three cycles, at 0.1, 0.3 and 0.5 s. The samples below fall at
    // 0.05, 0.15 and 0.65 s, giving 0, 3 and 9; the first particles would not die before 2.1 s.
    ps->emission.bursts = {ParticleSystem::Burst{0.1f, 3, 3, 3, 0.2f, 1.0f}};
    ps->Play();
    ps->Simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 0) << "before the burst's time";
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 9) << "three cycles, 0.2 s apart";

    // Counts drawn in [min, max]; looping repeats the bursts every duration.
    ParticleSystem* loop = MakeSystem();
    loop->main.loop = true;
    // A lifetime far longer than the test means nothing dies, so the count is the sum of
    // everything emitted.
    loop->main.startLifetime = 100.0f;
    loop->emission.bursts = {ParticleSystem::Burst{0.0f, 2, 5, 1, 0.01f, 1.0f}};
    loop->Play();
    loop->Simulate(0.5f);
    EXPECT_GE(loop->particleCount(), 2);
    EXPECT_LE(loop->particleCount(), 5);
    // At 3.5 s with a duration of 1 s, loops have begun at 0, 1, 2 and 3 s. Four draws of 2 to 5
    // give 8 to 20 particles.
    loop->Simulate(3.0f);
    EXPECT_GE(loop->particleCount(), 8) << "four loops";
    EXPECT_LE(loop->particleCount(), 20);

    // A rate over time with a maximum.
    ParticleSystem* rate = MakeSystem();
    rate->main.loop = true;
    rate->main.startLifetime = 100.0f;
    rate->emission.rateOverTime = 10.0f;
    rate->main.maxParticles = 15;
    rate->Play();
    rate->Simulate(1.0f);
    // One particle of tolerance allows for the last one falling just before or after the end of
    // the step.
    EXPECT_NEAR(rate->particleCount(), 10, 1);
    rate->Simulate(5.0f);
    // Six seconds at 10 per second would make 60; maxParticles holds the count at 15.
    EXPECT_EQ(rate->particleCount(), 15);
}

TEST_F(ParticleSystemTest, SphereAndShellShapesPlaceParticlesOnTheirSurface)
{
    ParticleSystem* sphere = MakeSystem({0, 5, 0});
    sphere->shape.shapeType = ParticleSystemShapeType::Sphere;
    sphere->shape.radius = 2.0f;
    // Thickness is the part of the radius that may be filled: 0 leaves only the surface, 1 the
    // whole ball.
    sphere->shape.radiusThickness = 0.0f;
    // The fixture sets the speed to 0, which would leave no direction to test.
    sphere->main.startSpeed = 1.0f;
    sphere->Emit(50);
    ASSERT_EQ(sphere->particleCount(), 50);
    for (const auto& p : sphere->particles()) {
        EXPECT_NEAR(glm::length(p.position - glm::vec3(0, 5, 0)), 2.0f, 1e-4f);
        // Moving outwards.
        EXPECT_GT(glm::dot(p.velocity, p.position - glm::vec3(0, 5, 0)), 0.0f);
    }
    sphere->shape.radiusThickness = 1.0f;
    // The particles of the first half lie on the surface and would otherwise stay among the new
    // ones.
    sphere->Clear();
    sphere->Emit(50);
    for (const auto& p : sphere->particles())
        EXPECT_LE(glm::length(p.position - glm::vec3(0, 5, 0)), 2.0f + 1e-4f);

    ParticleSystem* shell = MakeSystem();
    shell->shape.shapeType = ParticleSystemShapeType::BoxShell;
    shell->shape.scale = {2, 2, 2};
    shell->Emit(40);
    for (const auto& p : shell->particles()) {
        const glm::vec3 a = glm::abs(p.position);
        // The box reaches 1 from its centre on each axis, so a point is on a face exactly when its
        // largest absolute coordinate is 1.
        EXPECT_NEAR(std::max({a.x, a.y, a.z}), 1.0f, 1e-5f) << "on a face of the box";
    }
}

TEST_F(ParticleSystemTest, VelocityOverLifetimeGravityAndSimulationSpace)
{
    // Turned a quarter about y; a world-space velocity over the lifetime
    // still moves along world z.
    ParticleSystem* ps = MakeSystem();
    // This turn carries local z onto world x. If the velocity were wrongly taken as local, the
    // particle would end at world x = 5 instead of z = 5.
    ps->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    ps->main.simulationSpace = ParticleSystemSimulationSpace::Local;
    // Without a shape the particle is born at the system's origin, so its later position is the
    // distance travelled.
    ps->shape.enabled = false;
    ps->velocityOverLifetime.enabled = true;
    ps->velocityOverLifetime.space = ParticleSystemSimulationSpace::World;
    ps->velocityOverLifetime.z = 5.0f;
    ps->Emit(1);
    ps->Simulate(1.0f);
    // Particles of a local simulation are stored relative to the node, so they must be converted
    // before being compared in the world.
    const glm::vec3 world = glm::vec3(ps->simulationToWorld() * glm::vec4(ps->particles()[0].position, 1.0f));
    EXPECT_NEAR(world.x, 0.0f, 1e-3f);
    EXPECT_NEAR(world.z, 5.0f, 1e-3f);

    // Local simulation: the particles follow the node.
    ps->transform()->SetPosition({0, 10, 0});
    EXPECT_NEAR(ps->bounds().center.y, 10.0f, 1e-3f);

    ParticleSystem* falling = MakeSystem();
    falling->main.gravityModifier = 1.0f;
    falling->shape.enabled = false;
    falling->Emit(1);
    falling->Simulate(1.0f);
    EXPECT_NEAR(falling->particles()[0].velocity.y, -9.81f, 1e-3f);
    // The exact fall after 1 s is 4.905 units, but stepping through time gives a slightly
    // different distance, so only a loose limit is checked.
    EXPECT_LT(falling->particles()[0].position.y, -4.0f);
}

TEST_F(ParticleSystemTest, PlayStopClearAndParticlesReadAndWritten)
{
    ParticleSystem* ps = MakeSystem();
    ps->shape.enabled = false;
    // Emit works on a stopped system, which then moves what it has.
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_FALSE(ps->isPlaying());

    std::vector<ParticleSystem::Particle> buffer(3);
    EXPECT_EQ(ps->GetParticles(std::span(buffer)), 3) << "at most the buffer's size";
    std::vector<ParticleSystem::Particle> all;
    // The vector overload grows its argument to fit, unlike the span above, which can only take
    // what it has room for.
    ASSERT_EQ(ps->GetParticles(all), 5);
    all[0].position = {1, 2, 3};
    all[1].remainingLifetime = 0.0f; // spent: dropped
    ps->SetParticles(all);
    ASSERT_EQ(ps->particleCount(), 4);
    EXPECT_EQ(ps->particles()[0].position, glm::vec3(1, 2, 3));

    ps->main.maxParticles = 2;
    // The list still has five entries, one of them spent. Four could live, and the maximum cuts
    // them to two.
    ps->SetParticles(all);
    EXPECT_EQ(ps->particleCount(), 2);
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 2) << "never past the maximum";

    ps->main.maxParticles = 100;
    // Looping keeps emission going past the duration, so that only Stop can end it here.
    ps->main.loop = true;
    ps->emission.rateOverTime = 20.0f;
    ps->Play();
    ps->Simulate(0.5f);
    EXPECT_GT(ps->particleCount(), 2);
    ps->Stop();
    const int left = ps->particleCount();
    ps->Simulate(0.5f);
    // The newest second of simulation is well within the 2 s lifetime, so no particle dies and an
    // equal count proves that none was added.
    EXPECT_EQ(ps->particleCount(), left) << "no new particles after Stop";
    EXPECT_TRUE(ps->isPlaying()) << "until the last one dies";
    ps->Pause();
    ps->Simulate(0.1f);
    ps->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    // A full stop must work from the paused state too, and leaves nothing that would keep the
    // system playing.
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, StartColourAndSizeAndTheirLifetimeCurves)
{
    ParticleSystem* ps = MakeSystem();
    ps->main.startColor = Color(1, 0, 0, 0.5f);
    ps->main.startSize = MinMaxValue(1.0f, 3.0f);
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.end = Color(1, 1, 1, 0);
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.end = 0.0f;
    ps->Emit(20);
    for (const auto& p : ps->particles()) {
        EXPECT_EQ(p.startColor, Color(1, 0, 0, 0.5f));
        EXPECT_GE(p.startSize, 1.0f);
        EXPECT_LE(p.startSize, 3.0f);
    }
    // Start values stay fixed in the particle; CurrentColor and CurrentSize apply the lifetime
    // curves to them. Halfway, alpha is 0.5 × 0.5 = 0.25, and size is half of whatever was drawn
    // between 1 and 3.
    ps->Simulate(1.0f); // half the lifetime
    const auto& p = ps->particles()[0];
    EXPECT_NEAR(ps->CurrentColor(p).a, 0.25f, 1e-3f);
    EXPECT_NEAR(ps->CurrentSize(p), p.startSize * 0.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, BillboardsFaceTheViewAndTemplatesSetTheModules)
{
    ParticleSystem* ps = MakeSystem({0, 0, 5});
    ps->shape.enabled = false;
    ps->main.startSize = 2.0f;
    ps->Emit(1);
    // The view's axes are filled in by hand, so the expected corners follow without a camera.
    RenderView view;
    view.right = {1, 0, 0};
    view.up = {0, 1, 0};
    view.forward = {0, 0, 1};
    Mesh quads;
    ParticleSystemRenderer::BuildQuads(*ps, ParticleSystemRenderMode::Billboard, 2.0f, 0.0f, view, quads);
    ASSERT_EQ(quads.vertexCount(), 4);
    // The particle sits at z = 5 with size 2, so its corners lie 1 unit out along the view's right
    // and up. Vertices 0 and 2 are opposite corners.
    EXPECT_EQ(quads.vertices()[0], glm::vec3(-1, -1, 5));
    EXPECT_EQ(quads.vertices()[2], glm::vec3(1, 1, 5));
    EXPECT_EQ(quads.GetIndices(0).size(), 6u);
    ParticleSystemRenderer::BuildQuads(*ps, ParticleSystemRenderMode::HorizontalBillboard, 2.0f, 0.0f, view, quads);
    // The same mesh is passed again. An exact size of 2 × 0 × 2 shows that the upright quad was
    // replaced and not added to.
    EXPECT_EQ(quads.bounds().size(), glm::vec3(2, 0, 2));

    std::string error;
    GameObject* t = Templates::FromJson(nlohmann::ordered_json::parse(R"({
        "name": "Sparks",
        "components": [
          {"type": "ParticleSystem", "fields": {
            "main": {"duration": 2, "startLifetime": [0.5, 1.5], "startColor": [1, 0.5, 0, 1], "playOnAwake": false},
            "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "minCount": 7, "maxCount": 7}]},
            "shape": {"shapeType": 0, "radius": 0.5}}},
          {"type": "ParticleSystemRenderer", "fields": {"renderMode": 1, "materials": [{"shader": "Particles/Additive"}]}}
        ]})"), "test", &error);
    ASSERT_TRUE(t) << error;
    auto* fromTemplate = t->GetComponent<ParticleSystem>();
    ASSERT_TRUE(fromTemplate);
    // An array of two numbers is read as a range, and the enums in the template are given by
    // number: shape 0 is Sphere, render mode 1 is Stretch.
    EXPECT_EQ(fromTemplate->main.startLifetime, MinMaxValue(0.5f, 1.5f));
    EXPECT_EQ(fromTemplate->main.startColor, Color(1, 0.5f, 0, 1));
    ASSERT_EQ(fromTemplate->emission.bursts.size(), 1u);
    EXPECT_EQ(fromTemplate->emission.bursts[0].minCount, 7);
    EXPECT_EQ(fromTemplate->shape.shapeType, ParticleSystemShapeType::Sphere);
    EXPECT_EQ(t->GetComponent<ParticleSystemRenderer>()->renderMode, ParticleSystemRenderMode::Stretch);

    EXPECT_FALSE(Templates::FromJson(nlohmann::ordered_json::parse(R"({"components": [
        {"type": "ParticleSystem", "fields": {"main": {"lifetime": 1}}}]})"), "bad", &error));
    // An unknown field fails the whole template, and the message must name it so that a
    // misspelling can be found.
    EXPECT_NE(error.find("lifetime"), std::string::npos) << error;
}
