// The sections' life met in whole sessions: pedestrians, crows, trams,
// destructibles and wheel marks on the way, and a run frame in which a
// pedestrian, the weather and the wheel trail are drawn.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameProcessFixture.h"
#include "core/SessionTally.h"
#include "course/ThemeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "rider/GameCamera.h"
#include "world/BoundedParticleSystem.h"
#include "world/EnvironmentParticles.h"
#include "world/PedestrianController.h"

namespace korvan {
namespace {

class WorldLifeSessionTest : public GameProcessFixture {
protected:
    void TearDown() override
    {
        engine::Time::SetTimeScale(1.0f);
        EndSession();
    }

    static bool Riding() { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }

    // The pedestrians standing in the game scene (lifted out of their sections).
    static std::vector<PedestrianController*> Pedestrians()
    {
        std::vector<PedestrianController*> out;
        for (engine::GameObject* go : engine::SceneManager::ActiveScene().GetRootGameObjects())
            if (go && go->activeInHierarchy())
                if (auto* p = go->GetComponent<PedestrianController>())
                    out.push_back(p);
        return out;
    }

    // How many pixels of a box differ between two frames.
    static int Differing(const engine::Texture& a, const engine::Texture& b, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(a.height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(a.width(), x1); ++x) {
                const engine::Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
            }
        return n;
    }

    template <class T>
    static void Show(engine::GameObject& root, bool shown)
    {
        for (T* r : root.GetComponentsInChildren<T>(true))
            r->SetEnabled(shown);
    }
};

TEST_F(WorldLifeSessionTest, SessionsMeetTheSectionsLife)
{
    // A few seeds, should one course hold no box pile in the rider's way.
    SessionTally::Clear();
    for (int32_t seed : {7, 11, 23}) {
        if (seed != 7)
            EndSession();
        StartSession(seed);
        bool ranRun = false;
        StepUntil([&] {
            ranRun = ranRun || engine::SceneManager::ActiveScene().name() == "Level";
            return ranRun && engine::SceneManager::ActiveScene().name() == "Home";
        }, 60 * 60 * 5);
        ASSERT_TRUE(ranRun);
        std::printf("seed %d, %s: %s\n", seed, ThemeInfo::current() ? ThemeInfo::current()->name.c_str() : "-",
                    SessionTally::ToString().c_str());
        if (SessionTally::Count("destructibles") > 0 && SessionTally::Count("pedestrians-hit") > 0)
            break;
    }
    EXPECT_GT(SessionTally::Count("pedestrians"), 20);
    EXPECT_GT(SessionTally::Count("pedestrians.shocked"), 0);
    EXPECT_GT(SessionTally::Count("crows"), 0);
    EXPECT_GT(SessionTally::Count("destructibles"), 0);
    EXPECT_GT(SessionTally::Count("wheel-trails"), 0);
}

// Under a roof (the covered passage, the market's arcade) the weather stops
// and the off-fog holds; past it the weather comes back.
TEST_F(WorldLifeSessionTest, TheWeatherStopsUnderACoverAndComesBackAfterIt)
{
    SessionTally::Clear();
    StartSession(3);
    bool off = false, onAgain = false, emitting = true, ranRun = false;
    StepUntil([&] {
        ranRun = ranRun || engine::SceneManager::ActiveScene().name() == "Level";
        EnvironmentParticles* weather = EnvironmentParticles::instance();
        if (weather && Riding()) {
            if (weather->isActive < 0.001f && !off) {
                off = true;
                emitting = weather->bps && weather->bps->enabled();
            }
            onAgain = onAgain || (off && weather->isActive > 0.999f);
        }
        return onAgain || (ranRun && engine::SceneManager::ActiveScene().name() == "Home");
    }, 60 * 60 * 5);
    ASSERT_TRUE(ranRun);
    EXPECT_TRUE(off) << "the run passed under no cover";
    EXPECT_FALSE(emitting) << "the weather's particles stop under the cover";
    EXPECT_TRUE(onAgain);
    EXPECT_GT(SessionTally::Count("weather.off"), 0);
}

TEST_F(WorldLifeSessionTest, APedestrianTheWeatherAndTheWheelTrailAreDrawn)
{
    constexpr int W = 480, H = 270;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    StartSession(7);
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    // Ride on until a pedestrian stands well in view, in front of the camera
    // (after a crash the crowd walks over to the rider).
    PedestrianController* seen = nullptr;
    glm::vec3 onScreen(0.0f);
    StepUntil([&] {
        engine::Camera* camera = GameCamera::Instance ? GameCamera::Instance->gameCamera : nullptr;
        if (!camera)
            return false;
        engine::Screen::SetSize(W, H);
        for (PedestrianController* p : Pedestrians()) {
            engine::Transform* chest = p->transform()->Find("MiddleSpine");
            if (!chest || p->state == PedestrianController::PedestrianState::Hit)
                continue;
            const glm::vec3 s = camera->WorldToScreenPoint(chest->position());
            if (s.z > 4.0f && s.z < 26.0f && s.x > W * 0.08f && s.x < W * 0.92f && s.y > H * 0.15f && s.y < H * 0.92f) {
                seen = p;
                onScreen = s;
                return true;
            }
        }
        return false;
    }, 60 * 60);
    ASSERT_NE(seen, nullptr) << "no pedestrian came into view";
    // The world holds still while the frames are taken.
    engine::Time::SetTimeScale(0.0f);
    DrawInto(*window, W, H);
    StepUntil([] { return false; }, 2, false);
    auto all = CaptureFrame(*window);
    ASSERT_TRUE(all);

    // Without the pedestrian's body, the pixels round its chest change.
    Show<engine::RendererComponent>(*seen->gameObject(), false);
    DrawInto(*window, W, H);
    auto noPedestrian = CaptureFrame(*window);
    const int px = static_cast<int>(onScreen.x), py = static_cast<int>(onScreen.y);
    EXPECT_GT(Differing(*all, *noPedestrian, px - 6, py - 8, px + 6, py + 8), 6) << "the pedestrian at " << px << ","
                                                                                    << py;
    // Without the weather, pixels change across the picture.
    EnvironmentParticles* weather = EnvironmentParticles::instance();
    ASSERT_NE(weather, nullptr);
    Show<engine::ParticleSystemRenderer>(*weather->gameObject(), false);
    DrawInto(*window, W, H);
    auto noWeather = CaptureFrame(*window);
    EXPECT_GT(Differing(*noPedestrian, *noWeather, 0, 0, W, H), 20) << "the weather's particles";
    // Without the wheel marks, pixels below the rider change.
    engine::GameObject* rider = RunStateMachine::instance->rider().root;
    Show<engine::TrailRenderer>(*rider, false);
    DrawInto(*window, W, H);
    auto noTrail = CaptureFrame(*window);
    EXPECT_GT(Differing(*noWeather, *noTrail, W / 4, 0, W * 3 / 4, H / 2), 3) << "the wheel trail";
}

} // namespace
} // namespace korvan
