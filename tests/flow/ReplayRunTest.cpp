// Recorded, watched and raced runs in the real game scene at headless
// speed: the scripted player's run is recorded, watched back to its end and
// raced by its ghost on the same course.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "flow/GameScenes.h"
#include "flow/RunReplay.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "course/WorldBuilder.h"
#include "engine/base/Time.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "replay/KorvanReplay.h"
#include "replay/KorvanReplayManager.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "screens/HUDScreen.h"
#include "screens/PauseScreen.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/io/AppFolders.h"
#include "platform/OsBridge.h"
#include "platform/Toast.h"
#include "replay/ScreenShotCameraController.h"
#include "rider/GameCamera.h"
#include "screens/ReplayScreen.h"
#include "screens/ScreenshotScreen.h"
#include "world/VehicleSpawner.h"

namespace korvan {
namespace {

using engine::KeyCode;

// Where the run's rider was at each replay time (the replay's own clock).
using Track = std::map<float, glm::vec3>;

glm::vec3 At(const Track& track, float t)
{
    auto hi = track.lower_bound(t);
    if (hi == track.end())
        return std::prev(hi)->second;
    if (hi == track.begin())
        return hi->second;
    auto lo = std::prev(hi);
    const float f = (t - lo->first) / (hi->first - lo->first);
    return glm::mix(lo->second, hi->second, f);
}

class ReplayRunTest : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(SEED); }
    void TearDown() override { EndSession(); }


    static bool InScene(const char* name) { return engine::SceneManager::ActiveScene().name() == name; }
    static RunStateMachine* Run() { return RunStateMachine::instance; }

    // Plays until the game is back home after a run; calls `frame` every
    // frame of the game scene. The run's distance.
    float PlayToHome(const std::function<void()>& frame = nullptr)
    {
        float distance = -1.0f;
        const auto token = RunStateMachine::onRunEnded.Subscribe([&distance](float d) { distance = d; });
        bool ranRun = false;
        StepUntil([&] {
            const bool inLevel = InScene("Level");
            ranRun = ranRun || inLevel;
            if (inLevel && frame && Run())
                frame();
            return ranRun && InScene("Home");
        }, 60 * 60 * 5);
        RunStateMachine::onRunEnded.Unsubscribe(token);
        return distance;
    }

    // The player rider's position by the current replay's time, while it
    // rides. A run's opening shots are in play before the recording's clock
    // starts (with the player's control): those frames have no replay time.
    static void Log(Track& track)
    {
        const KorvanReplay* replay = KorvanReplayManager::currentReplay();
        if (!replay || !replay->bActive || !Run()->rider().root || Run()->rider().controller->isCrashed() ||
            replay->state == BaseReplay::State::NONE)
            return;
        track[replay->CurrentReplayTime()] = Run()->rider().root->transform()->position();
    }

    // The traffic of the course as it stands: every spawner's vehicle kinds
    // by where the spawner stands (a decimetre grid).
    using Traffic = std::map<std::pair<int, int>, std::vector<std::string>>;
    static void Note(Traffic& traffic)
    {
        for (VehicleSpawner* spawner : engine::GameObject::FindObjectsOfType<VehicleSpawner>(false)) {
            if (spawner->kinds.empty())
                continue;
            const glm::vec3 p = spawner->transform()->position();
            traffic[{static_cast<int>(std::lround(p.x * 10.0f)), static_cast<int>(std::lround(p.z * 10.0f))}] =
                spawner->kinds;
        }
    }

    static constexpr int32_t SEED = 20915;
};

TEST_F(ReplayRunTest, ARecordedRunIsWatchedToItsEndAndRacedByItsGhostOnTheSameCourse)
{
    // 1. A run of the scripted player is recorded.
    Track recorded;
    int32_t recordedSeed = -1;
    const float distance = PlayToHome([&] {
        recordedSeed = WorldBuilder::rngSeed;
        if (Run()->state() == LevelState::Play)
            Log(recorded);
    });
    ASSERT_GT(distance, 100.0f);
    std::shared_ptr<KorvanReplay> run = RunReplay::LastRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(recordedSeed, SEED);
    EXPECT_EQ(run->worldBuilderInfo.seed, SEED);
    EXPECT_NEAR(run->distance, distance, distance * 0.02f) << "the header keeps the run's distance";
    EXPECT_GT(run->endOfReplayTimestamp, 0.0f) << "the crash came to rest";
    EXPECT_EQ(run->deathes.size(), 1u);
    EXPECT_FALSE(KorvanReplayManager::RecordingReplay()) << "leaving the run stops the recording";
    ASSERT_GT(recorded.size(), 300u);
    const float crashTime = run->toggleDetachedFromBoard.size() > 1 ? run->toggleDetachedFromBoard[1] : 1e9f;

    // The replay goes through its file: written, and read back as a shared
    // replay would be.
    const auto file = run->SaveDataToMemory();
    ASSERT_TRUE(file);
    auto loaded = std::make_shared<KorvanReplay>();
    ASSERT_TRUE(loaded->LoadDataFromMemory(*file, false));
    KorvanReplayManager::instance()->current = loaded;

    // 2. Watched: the played rider follows the recorded path to the same end.
    const uint64_t runsBefore = GameData::current->runCount;
    states.clear();
    ASSERT_TRUE(RunReplay::WatchLastRun());
    float worstWatch = 0.0f, sumWatch = 0.0f;
    int watchedFrames = 0;
    bool viewerShown = false;
    std::string note;
    const float watched = PlayToHome([&] {
        if (Run()->state() != LevelState::Replay || !KorvanReplayManager::PlayingReplay())
            return;
        const ReplayScreen* viewer = Run()->replay()->replayViewer();
        viewerShown = viewerShown || (viewer && viewer->gameObject()->activeSelf());
        if (viewer && viewer->feedbackText && viewer->feedback->activeSelf())
            note = viewer->feedbackText->text();
        const KorvanReplay* replay = KorvanReplayManager::currentReplay();
        const float t = replay->CurrentReplayTime();
        if (t < 0.2f || t > crashTime - 0.2f || t > recorded.rbegin()->first)
            return;
        const float off = glm::length(Run()->rider().root->transform()->position() - At(recorded, t));
        worstWatch = std::max(worstWatch, off);
        sumWatch += off;
        ++watchedFrames;
    });
    EXPECT_EQ(states, (std::vector<LevelState>{LevelState::Load, LevelState::Replay,
                                               LevelState::GameOver}));
    EXPECT_TRUE(viewerShown) << "the replay viewer is over the watched run";
    EXPECT_EQ(note, "Replay") << "the controller's note reached the viewer";
    EXPECT_GT(watchedFrames, 300);
    // Between the recorded frames the path is interpolated: a landing's
    // corner is cut by a few decimetres for a frame or two.
    EXPECT_LT(worstWatch, 0.6f) << "the played rider keeps to the recorded path";
    EXPECT_LT(sumWatch / static_cast<float>(std::max(watchedFrames, 1)), 0.05f);
    EXPECT_NEAR(watched, distance, distance * 0.02f) << "the watched run ends at the recorded distance";
    EXPECT_EQ(GameData::current->runCount, runsBefore) << "watching is not a run of the player's";
    EXPECT_FALSE(KorvanReplayManager::PlayingReplay());

    // 3. Raced: a second run on the same course with the ghost half a second ahead.
    states.clear();
    ASSERT_TRUE(RunReplay::RaceLastRun());
    int32_t raceSeed = -1;
    int ghostFrames = 0, aheadFrames = 0;
    float worstLead = 0.0f, worstGhost = 0.0f, sumGhost = 0.0f;
    bool ghostSeen = false;
    const float raced = PlayToHome([&] {
        raceSeed = WorldBuilder::rngSeed;
        if (Run()->state() != LevelState::Play || !KorvanReplayManager::ChallengingReplay())
            return;
        const KorvanReplay* ghost = KorvanReplayManager::ghostReplay();
        const KorvanReplay* current = KorvanReplayManager::currentReplay();
        engine::GameObject* ghostObject = Run()->replay()->ghostObject();
        ASSERT_TRUE(ghostObject);
        ghostSeen = true;
        EXPECT_NE(ghostObject, Run()->rider().root);
        EXPECT_TRUE(ghost->ghostKorvan->bGhost);
        EXPECT_FALSE(Run()->rider().korvan->bGhost);
        const float lead = ghost->CurrentReplayTime() - current->CurrentReplayTime();
        worstLead = std::max(worstLead, std::abs(lead - KorvanReplayManager::GHOST_HEAD_START));
        const float t = ghost->CurrentReplayTime();
        // The ghost comes in at half a second and closes on its path over
        // its first frames; where the frames fall against its clock moves
        // with everything the run's frames before did.
        if (t < 0.6f || t > crashTime - 0.2f || t > recorded.rbegin()->first)
            return;
        const glm::vec3 g = ghostObject->transform()->position();
        worstGhost = std::max(worstGhost, glm::length(g - At(recorded, t)));
        sumGhost += glm::length(g - At(recorded, t));
        ++ghostFrames;
        // The start is the same for both, so the ghost leads down the course.
        if (current->CurrentReplayTime() < 3.0f)
            aheadFrames += g.z > Run()->rider().root->transform()->position().z + 1.0f ? 1 : 0;
    });
    EXPECT_EQ(raceSeed, SEED) << "the race rebuilds the ghost's course";
    ASSERT_TRUE(ghostSeen);
    EXPECT_EQ(std::vector<LevelState>(states.begin(), states.begin() + 3),
              (std::vector<LevelState>{LevelState::Load, LevelState::ChallengeReplay,
                                       LevelState::Play}));
    EXPECT_LT(worstLead, 1e-3f) << "the ghost's clock runs half a second ahead";
    EXPECT_GT(ghostFrames, 300);
    EXPECT_LT(worstGhost, 0.6f) << "the ghost rides the recorded path";
    EXPECT_LT(sumGhost / static_cast<float>(std::max(ghostFrames, 1)), 0.05f);
    EXPECT_GT(aheadFrames, 100);
    EXPECT_GT(raced, 0.0f);
    // The race was recorded in turn, on the ghost's course.
    std::shared_ptr<KorvanReplay> race = RunReplay::LastRun();
    ASSERT_TRUE(race);
    EXPECT_NE(race, loaded);
    EXPECT_EQ(race->worldBuilderInfo.seed, SEED);
    EXPECT_NEAR(race->distance, raced, raced * 0.02f);
}

// Racing a ghost, the HUD marks the ghost's head where the follow camera
// sees it while the ghost is ahead, and hides the marker when the ghost is
// level or behind, or its head is behind the camera.
TEST_F(ReplayRunTest, TheHudMarksTheRacedGhostsHeadWhileItIsAhead)
{
    const long shownBefore = SessionTally::Count("ghost-marker.shown");
    ASSERT_GT(PlayToHome(), 100.0f);
    EXPECT_EQ(SessionTally::Count("ghost-marker.shown"), shownBefore) << "no marker without a ghost";
    ASSERT_TRUE(RunReplay::RaceLastRun());

    // What the HUD was told in the frame just played: the run's own view
    // of its ghost, noted on its way to the HUD.
    std::optional<HUDScreen::GhostView> told;
    bool hooked = false;
    auto tell = [&told](std::optional<HUDScreen::GhostView> v) {
        told = v;
        HUDScreen::ghostRace.Set([&told, v] {
            told = v;
            return v;
        });
    };
    auto view = [](float lead, glm::vec3 viewport) {
        HUDScreen::GhostView v;
        v.player = {0.0f, 0.0f, 100.0f};
        v.ghostHead = {0.0f, 0.0f, 100.0f + lead};
        v.viewportPoint = viewport;
        return std::optional<HUDScreen::GhostView>(v);
    };
    // Where the marker's bottom edge (its tab at the head) is on the screen.
    auto markerFoot = [](const engine::GameObject& marker) {
        const auto c = marker.GetComponent<engine::RectTransform>()->GetWorldCorners();
        return glm::vec2((c[0].x + c[3].x) * 0.5f, c[0].y);
    };
    int placed = 0, hiddenAhead = 0, shownLevel = 0, probe = 0;
    float worstOff = 0.0f;
    const float raced = PlayToHome([&] {
        HUDScreen* hud = HUDScreen::instance;
        if (Run()->state() != LevelState::Play || !KorvanReplayManager::ChallengingReplay() || !hud ||
            !hud->gameObject()->activeInHierarchy())
            return;
        ASSERT_TRUE(hud->ghostMarker && hud->ghostMarkerText);
        engine::GameObject& marker = *hud->ghostMarker;
        const float scale = hud->transform()->lossyScale().x;
        const glm::vec2 screen(engine::Screen::width(), engine::Screen::height());
        if (!hooked) {
            // The run set the HUD's hook; from now on what it answers is noted.
            ASSERT_TRUE(HUDScreen::ghostRace) << "the race gives the HUD its ghost";
            HUDScreen::ghostRace.Set([&told] {
                told = Run()->replay()->GhostView();
                return told;
            });
            hooked = true;
            return;
        }
        // The view of the ghost: its head (above its board, where the ghost
        // rides) through the follow camera.
        const std::optional<HUDScreen::GhostView> now = Run()->replay()->GhostView();
        ASSERT_TRUE(now && told);
        const engine::GameObject* ghost = Run()->replay()->ghostObject();
        ASSERT_TRUE(ghost);
        const glm::vec3 root = ghost->transform()->position();
        EXPECT_LT(glm::length(glm::vec2(now->ghostHead.x - root.x, now->ghostHead.z - root.z)), 2.0f)
            << "the head rides with the ghost";
        EXPECT_EQ(now->viewportPoint, Run()->gameCamera()->gameCamera->WorldToViewportPoint(now->ghostHead));

        // Forced views of the ghost, one a frame, once the marker has been
        // seen following the real one for a while.
        if (probe == 1) {
            // 20 ahead in the middle of the view: the canvas's middle, lifted by 30.
            EXPECT_TRUE(marker.activeSelf());
            const glm::vec2 at = marker.GetComponent<engine::RectTransform>()->anchoredPosition();
            EXPECT_NEAR(at.x, 0.0f, 1e-3f);
            EXPECT_NEAR(at.y, 30.0f, 1e-3f);
            const glm::vec2 foot = markerFoot(marker);
            EXPECT_NEAR(foot.x, screen.x * 0.5f, 1.0f);
            EXPECT_NEAR(foot.y, screen.y * 0.5f + 30.0f * scale, 1.0f);
            EXPECT_EQ(hud->ghostMarkerText->text(), "20");
            tell(view(0.0f, {0.5f, 0.5f, 10.0f}));
            probe = 2;
            return;
        }
        if (probe == 2) {
            EXPECT_FALSE(marker.activeSelf()) << "level with the player";
            tell(view(10.0f, {0.4f, 0.6f, -3.0f}));
            probe = 3;
            return;
        }
        if (probe == 3) {
            EXPECT_FALSE(marker.activeSelf()) << "its head behind the camera";
            tell(view(60.0f, {0.25f, 0.75f, 20.0f}));
            probe = 4;
            return;
        }
        if (probe == 4) {
            // 60 ahead: lifted by the least, 10.
            EXPECT_TRUE(marker.activeSelf());
            const glm::vec2 foot = markerFoot(marker);
            EXPECT_NEAR(foot.x, screen.x * 0.25f, 1.0f);
            EXPECT_NEAR(foot.y, screen.y * 0.75f + 10.0f * scale, 1.0f);
            EXPECT_EQ(hud->ghostMarkerText->text(), "60");
            HUDScreen::ghostRace.Set([&told] {
                told = Run()->replay()->GhostView();
                return told;
            });
            probe = 5;
            return;
        }
        // Shown exactly while the ghost is ahead, at its head's screen point
        // lifted between 10 and 50, with the distance to it.
        const float lead = told->ghostHead.z - told->player.z;
        const bool ahead = lead > 0.0f && told->viewportPoint.z > 0.0f;
        if (marker.activeSelf() != ahead)
            ++(ahead ? hiddenAhead : shownLevel);
        if (!marker.activeSelf())
            return;
        // The view it was told is the frame as drawn: the ghost and the
        // camera have made their moves of the frame.
        EXPECT_LT(glm::length(told->viewportPoint - now->viewportPoint), 1e-4f);
        const float d = glm::distance(told->ghostHead, told->player);
        const glm::vec2 head = glm::vec2(told->viewportPoint) * screen;
        const glm::vec2 want(head.x, head.y + HUDScreen::GhostMarkerLift(d, hud->ghostMarkerYOfset) * scale);
        worstOff = std::max(worstOff, glm::length(markerFoot(marker) - want));
        EXPECT_EQ(hud->ghostMarkerText->text(), std::to_string(static_cast<int>(std::lround(d))));
        if (++placed == 120 && probe == 0) {
            tell(view(20.0f, {0.5f, 0.5f, 10.0f}));
            probe = 1;
        }
    });
    EXPECT_GT(raced, 0.0f);
    EXPECT_GE(placed, 120) << "the marker follows the ghost ahead";
    EXPECT_EQ(probe, 5);
    EXPECT_EQ(hiddenAhead, 0);
    EXPECT_EQ(shownLevel, 0);
    EXPECT_LT(worstOff, 1.0f);
    EXPECT_GT(SessionTally::Count("ghost-marker.shown"), shownBefore);
    EXPECT_FALSE(HUDScreen::ghostRace) << "the run's hook goes with its scene";
}

// Going to the background while a recorded run is watched pauses it with the
// pause screen up, which resumes it as it does a run.
TEST_F(ReplayRunTest, GoingToTheBackgroundPausesAWatchedRunUnderThePauseScreen)
{
    GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay);
    ASSERT_GT(PlayToHome(), 0.0f);
    ASSERT_TRUE(RunReplay::WatchLastRun());
    ASSERT_TRUE(StepUntil([] { return Run() && Run()->state() == LevelState::Replay; }, 60 * 30));
    StepUntil([] { return false; }, 60);
    ASSERT_TRUE(KorvanReplayManager::PlayingReplay());
    RunStateMachine& run = *Run();
    engine::Engine::SetApplicationPaused(true);
    StepUntil([] { return false; }, 2);
    engine::Engine::SetApplicationPaused(false);
    ASSERT_TRUE(run.paused());
    ASSERT_TRUE(RunScreens::instance && RunScreens::instance->pause());
    PauseScreen* pause = RunScreens::instance->pause();
    EXPECT_TRUE(pause->gameObject()->activeSelf());
    pause->Resume();
    EXPECT_TRUE(StepUntil([&run] { return !run.paused(); }, 60 * 4));
    EXPECT_EQ(run.state(), LevelState::Replay);
}

// Photo mode in a run: the run stands still, the photo camera orbits the
// rider, the picture is written as a JPEG into the user's cache folder and
// offered to the share sheet; a picture that cannot be written cannot be
// shared.
TEST_F(ReplayRunTest, PhotoModeFreezesTheRunAndSharesThePictureFromTheUsersCache)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, W, H);
    platform::OsBridge::Reset();
    platform::android::widget::Toast::ClearShownToasts();

    // Riding (from the opening's second shot on).
    ASSERT_TRUE(StepUntil([] { return Run() && Run()->state() == LevelState::Play && Run()->allowInput; }, 60 * 30));
    StepUntil([] { return false; }, 60);
    RunStateMachine& run = *Run();
    run.ScreenshotMode();
    StepUntil([] { return false; }, 2);
    ScreenshotScreen* photo = run.replay()->photoScreen();
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->gameObject()->activeSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "the run stands still";
    EXPECT_FALSE(run.gameCamera()->gameObject()->activeSelf()) << "the photo camera takes over";
    ASSERT_TRUE(ScreenShotCameraController::Instance);
    ScreenShotCameraController& rig = *ScreenShotCameraController::Instance;
    EXPECT_TRUE(rig.gameObject()->activeInHierarchy());
    EXPECT_EQ(rig.cam->layerCullDistances(), run.gameCamera()->gameCamera->layerCullDistances());
    const glm::vec3 at = run.rider().root->transform()->position();
    EXPECT_LT(glm::length(rig.transform()->position() - at), 2.5f) << "the rig stands at the rider";

    // A finger across the preview orbits the camera.
    const auto corners = photo->previewRect->GetWorldCorners();
    const glm::vec2 centre((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    const float width = corners[2].x - corners[0].x;
    input().AtFrame(input().frame() + 1).TouchDown(0, centre).Wait(1).TouchMove(0, centre + glm::vec2(width * 0.25f, 0.0f))
        .Wait(1).TouchUp(0, centre + glm::vec2(width * 0.25f, 0.0f));
    StepUntil([] { return false; }, 5);
    EXPECT_NEAR(rig.yaw, 45.0f, 1.0f) << "a quarter of the preview's width turns the view by 45 degrees";
    EXPECT_EQ(run.rider().root->transform()->position(), at);

    // Held, the slow button lets the frozen run creep forward; let go, the
    // run stands still again.
    const engine::Transform* slow = photo->transform()->Find("Slow");
    ASSERT_TRUE(slow && slow->gameObject()->activeInHierarchy());
    input().AtFrame(input().frame() + 1).MouseMove(CentreOf(*slow)).Wait(1).MouseDown(0);
    StepUntil([] { return false; }, 60);
    EXPECT_GT(engine::Time::TimeScale(), 0.0f) << "time creeps while the button is held";
    EXPECT_GT(glm::length(run.rider().root->transform()->position() - at), 0.01f);
    input().AtFrame(input().frame() + 1).MouseUp(0);
    StepUntil([] { return false; }, 3);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    const glm::vec3 held = run.rider().root->transform()->position();
    StepUntil([] { return false; }, 20);
    EXPECT_EQ(run.rider().root->transform()->position(), held);

    // The picture: square, a JPEG in the user's cache folder, then shared.
    photo->TakeShot();
    StepUntil([] { return !ScreenshotScreen::takingShot; }, 10);
    ASSERT_TRUE(photo->picture);
    EXPECT_EQ(photo->picture->width(), ScreenshotScreen::PICTURE_SIZE);
    EXPECT_EQ(photo->picture->height(), ScreenshotScreen::PICTURE_SIZE);
    // The street and the sky, not an empty frame.
    const engine::Color32 top = photo->picture->GetPixel(512, 1000), bottom = photo->picture->GetPixel(512, 40);
    EXPECT_GT(std::abs(int(top.b) - int(bottom.b)) + std::abs(int(top.r) - int(bottom.r)), 40);
    const std::filesystem::path file = photo->GetFilePath();
    EXPECT_EQ(file.parent_path(), engine::AppFolders::ExternalCache()) << "the user's own cache, not a shared folder";
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8) << "a JPEG";
    auto decoded = engine::Texture::Decode("photo.jpg", bytes);
    ASSERT_TRUE(decoded && decoded->valid());
    EXPECT_EQ(decoded->width(), ScreenshotScreen::PICTURE_SIZE);
    // The overlay is drawn into the picture: its band along the bottom edge
    // (rows from the bottom), the scene above it.
    {
        const engine::Color band = ScreenshotScreen::OVERLAY_BAND_COLOUR;
        auto near = [](engine::Color32 c, engine::Color want) {
            return std::abs(c.r - want.r * 255.0f) < 12.0f && std::abs(c.g - want.g * 255.0f) < 12.0f &&
                   std::abs(c.b - want.b * 255.0f) < 12.0f;
        };
        const int size = ScreenshotScreen::PICTURE_SIZE;
        const int bandTop = static_cast<int>(ScreenshotScreen::OVERLAY_BAND_HEIGHT * static_cast<float>(size));
        for (int x : {size / 8, size / 2, size - size / 8}) {
            EXPECT_TRUE(near(decoded->GetPixel(x, bandTop / 2), band)) << "band at x " << x;
            EXPECT_TRUE(near(decoded->GetPixel(x, 8), band)) << "band at the bottom edge, x " << x;
        }
        int scene = 0;
        for (int x = 16; x < size; x += size / 16)
            scene += near(decoded->GetPixel(x, size / 2), band) ? 0 : 1;
        EXPECT_GT(scene, 12) << "the scene shows above the band";
        EXPECT_FALSE(photo->screenshotSystem->transform()->Find("OrthoCamera/Canvas")->gameObject()->activeSelf())
            << "the overlay is shown for the picture only";
    }
    EXPECT_TRUE(ScreenshotScreen::shareState);
    EXPECT_TRUE(photo->shareButton->gameObject()->activeSelf());
    EXPECT_FALSE(photo->cameraButton->gameObject()->activeSelf());
    EXPECT_TRUE(photo->OnShareClicked());
    EXPECT_FALSE(std::filesystem::is_empty(platform::OsBridge::OutboxFolder())) << "the share sheet got the picture";
    photo->Discard();
    EXPECT_FALSE(photo->shareButton->gameObject()->activeSelf());
    EXPECT_TRUE(photo->cameraButton->gameObject()->activeSelf());

    // A cache folder that cannot be written: the player is told, and the
    // share button stays off.
    const std::filesystem::path blocker = engine::AppFolders::ExternalCache() / "not-a-folder";
    std::ofstream(blocker) << "x";
    photo->externalCacheDir = blocker.string();
    photo->TakeShot();
    StepUntil([] { return !ScreenshotScreen::takingShot; }, 10);
    EXPECT_FALSE(ScreenshotScreen::shareState);
    EXPECT_FALSE(photo->shareButton->gameObject()->activeSelf());
    EXPECT_TRUE(photo->cameraButton->gameObject()->activeSelf());
    EXPECT_FALSE(photo->OnShareClicked());
    const auto toasts = platform::android::widget::Toast::ShownToasts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text.rfind("Error: ", 0), 0u);
    photo->externalCacheDir.clear();

    // Back: the run goes on where it stood, the follow camera films again,
    // and the picture is not left behind.
    photo->TakeShot();
    StepUntil([] { return !ScreenshotScreen::takingShot; }, 10);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The back key drops the waiting picture, then leaves photo mode, and
    // does not pause the run as well.
    input().AtFrame(input().frame() + 1).KeyDown(KeyCode::Escape).Wait(1).KeyUp(KeyCode::Escape);
    StepUntil([] { return false; }, 3);
    EXPECT_FALSE(ScreenshotScreen::shareState);
    EXPECT_TRUE(run.screenshotMode());
    EXPECT_FALSE(run.paused());
    input().AtFrame(input().frame() + 1).KeyDown(KeyCode::Escape).Wait(1).KeyUp(KeyCode::Escape);
    StepUntil([] { return false; }, 3);
    EXPECT_FALSE(run.paused());
    EXPECT_FALSE(run.screenshotMode());
    EXPECT_FALSE(photo->gameObject()->activeSelf());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(run.gameCamera()->gameObject()->activeSelf());
    StepUntil([] { return false; }, 30);
    EXPECT_GT(glm::length(run.rider().root->transform()->position() - at), 1.0f);
    engine::Engine::SetRenderer(nullptr);
    engine::Screen::Reset();
}

// On a course with crossings near its start, a watched run meets the
// recorded run's traffic vehicle for vehicle, from the first sections on
// (those built as the run is set up), with no fixed seed of its own.
class ReplayTrafficTest : public ReplayRunTest {
protected:
    void SetUp() override { StartSession(14); }
};

TEST_F(ReplayTrafficTest, AWatchedRunMeetsTheRecordedTrafficVehicleForVehicle)
{
    Traffic recordedTraffic, watchedTraffic;
    int frames = 0;
    ASSERT_GT(PlayToHome([&] {
        if (++frames % 5 == 0)
            Note(recordedTraffic);
    }), 0.0f);
    ASSERT_TRUE(RunReplay::LastRun());
    // As in a fresh game: the traffic can only come from the replay.
    RunStateMachine::courseSeed = -1;
    ASSERT_TRUE(RunReplay::WatchLastRun());
    frames = 0;
    PlayToHome([&] {
        if (++frames % 5 == 0 && Run()->state() == LevelState::Replay)
            Note(watchedTraffic);
    });
    int sameSpots = 0;
    for (const auto& [spot, kinds] : watchedTraffic) {
        auto it = recordedTraffic.find(spot);
        if (it == recordedTraffic.end())
            continue;
        ++sameSpots;
        EXPECT_EQ(kinds, it->second) << "spawner at x " << spot.first / 10.0f << " z " << spot.second / 10.0f;
    }
    ASSERT_GT(recordedTraffic.size(), 0u) << "the course has traffic";
    EXPECT_GT(sameSpots, 0);
    EXPECT_EQ(sameSpots, static_cast<int>(watchedTraffic.size())) << "the watched course is the recorded one";
}

} // namespace
} // namespace korvan
