// The replay's costs: recording one frame of a riding rider (body and
// steering, with a ragdoll of 15 bodies after a crash), and writing and
// reading a ten-minute run whose streams are the game's own (the rider
// object's and the board's rigid-body streams, the two-half rider stream,
// steering) filled along a synthetic path. Counters: file bytes, bytes per
// minute of run.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Global.h"
#include "course/GenerationRules.h"
#include "engine/io/Resources.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "replay/KorvanReplay.h"
#include "replay/ReplayFunctions.h"

namespace korvan {
namespace {

// Times the recording, saving and loading of a replay through KorvanReplay's own methods. The save
// and load benchmarks share TenMinuteRun, which pushes made-up frames straight into the recording
// streams, so neither starts the engine or needs a game clock. The per-frame benchmark takes the
// other route: it starts the engine, points the recorders at kinematic bodies and calls
// RecordFrame against a clock it moves by hand. Both routes split a run the same way, with body
// and steering before the crash, board and ragdoll after it.
constexpr int RUN_SECONDS = 600;
constexpr int FRAMES = RUN_SECONDS * BaseReplay::framesPerSecond;
constexpr int CRASH_FRAME = FRAMES - 100; // ten seconds of ragdoll at the end
constexpr int LIMBS_PER_HALF = 8;

std::string HashOf(const std::string& path)
{
    std::string contents, hash;
    GenerationRules::GetContentsAndHashOfFile(path, contents, hash);
    return hash;
}

// Fills the streams directly, then sets the frame count and the start and stop ranges by hand.
// Those must agree with what the loop appended, so a change to the loop's split has to be repeated
// below it.
std::unique_ptr<KorvanReplay> TenMinuteRun()
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    auto r = std::make_unique<KorvanReplay>();
    const std::string prefix = Global::ResourcePrefix();
    r->worldBuilderInfo.seed = 987654;
    r->worldBuilderInfo.SetInfo(HashOf(prefix + "rules"), HashOf(prefix + "prop_rules"));
    // Fits the path made below: a mean forward speed of 14 over 600 s gives 8400.
    r->distance = 8400.0f;
    r->endOfReplayTimestamp = RUN_SECONDS;
    r->CreateRecordingStreams();
    r->AddFxRecordingSystem(BaseReplay::FxResult{});
    r->AddPickupRecordingSystem(nullptr);
    r->CreateCrashEffectRecordingSystem();

    // The fixed seed repeats the same noise on every call, so within one build the save and load
    // benchmarks work on the same run.
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    glm::vec3 pos(0.0f);
    float steer = 0.0f;
    for (int i = 0; i < FRAMES; ++i) {
        // The delay added to the 0.1 s spacing is never negative: noise of -1.5 puts frame 20 at
        // 2.015 s. The timestamps are therefore not a perfectly even ramp.
        const float t = i * 0.1f + std::fabs(noise(rng)) * 0.01f;
        r->frameTimestamps.push_back(t);
        const glm::vec3 velocity(std::sin(t * 0.7f) * 3.0f, noise(rng) * 0.2f, 14.0f + noise(rng));
        pos += velocity * 0.1f;
        const glm::quat heading = glm::angleAxis(std::sin(t * 0.7f) * 0.4f, glm::vec3(0, 1, 0));
        const glm::vec3 spin(noise(rng) * 0.3f, noise(rng), noise(rng) * 0.3f);
        // A frame goes to one pair of streams or the other, never to both. The first entry of the
        // board and ragdoll streams therefore belongs to frame CRASH_FRAME, not to frame 0.
        if (i < CRASH_FRAME) {
            auto body = std::make_unique<RigidBodyRecordingStream::RigidBodyFrame>();
            *body = RigidBodyRecordingStream::RigidBodyFrame{};
            body->position = pos;
            body->velocity = velocity;
            body->rotation = heading;
            body->angularVelocity = spin;
            r->korvanRecorder->frames.push_back(std::move(body));
            // A random walk, so neighbouring samples stay close, held within -1 to 1: from 0.9 a
            // noise of 1 would give 1.1 and is stored as 1.
            steer = std::clamp(steer + noise(rng) * 0.2f, -1.0f, 1.0f);
            r->steeringRecorder->AddFrame(steer);
        } else {
            auto board = std::make_unique<RigidBodyRecordingStream::RigidBodyFrame>();
            board->position = pos - glm::vec3(0, 0.9f, 0);
            board->velocity = velocity * 0.5f;
            board->rotation = heading;
            board->angularVelocity = spin * 4.0f;
            r->boardRecorder->frames.push_back(std::move(board));
            auto rider = std::make_unique<RiderRecordingStream::RiderFrame>();
            for (auto* half : {&rider->upperBody, &rider->lowerBody}) {
                half->rootBonePosition = pos;
                half->rootBoneVelocity = velocity * 0.5f;
                // Normalising four normal samples gives a unit quaternion with no favoured
                // direction. Limbs are drawn afresh for each frame, so nothing carries over from
                // the frame before.
                for (int k = 0; k < LIMBS_PER_HALF; ++k)
                    half->limbs.push_back({glm::normalize(glm::quat(noise(rng), noise(rng), noise(rng), noise(rng))),
                                           glm::vec3(noise(rng), noise(rng), noise(rng)) * 5.0f});
            }
            r->ragdollRecorder->frames.push_back(std::move(rider));
        }
        // One effect every 50 frames, about 5 s. As 50 leaves 1 when divided by 7, the first
        // argument steps through 0, 1, 2 up to 6 and wraps, rather than repeating one value.
        if (i % 50 == 0)
            r->fx->AddFxItem(i % 7, t, pos, heading);
    }
    r->frameCount = FRAMES;
    // Each list is a start and a stop frame with the stop excluded, so the stream's length is stop
    // minus start, and the later pair begins exactly where the earlier one ends.
    r->korvanRecorder->startStopFrames = {0, CRASH_FRAME};
    r->steeringRecorder->startStopFrames = {0, CRASH_FRAME};
    r->boardRecorder->startStopFrames = {CRASH_FRAME, FRAMES};
    r->ragdollRecorder->startStopFrames = {CRASH_FRAME, FRAMES};
    r->toggleDetachedFromBoard = {0.0f, CRASH_FRAME * 0.1f};
    r->deathes = {7};
    // Toggles at 0, 2.5 and so on to 497.5 s, all inside the run; the even count leaves no toggle
    // without its partner.
    for (int k = 0; k < 200; ++k)
        r->toggleJumpInput.push_back(k * 2.5f);
    for (int k = 0; k < 40; ++k)
        r->trafficSeeds.push_back(1000 + k);
    r->pickups->AddClaimedPickup(30.0f, 1, 10.0f);
    r->crashEffects->AddPickup(3);
    return r;
}

// The replay is built once, untimed, and saved again on each pass. Releasing the result of a save
// falls inside the timed loop too.
void BM_EncodeAndWriteTenMinuteReplay(benchmark::State& state)
{
    auto replay = TenMinuteRun();
    size_t size = 0;
    for (auto _ : state) {
        auto file = replay->SaveDataToMemory();
        if (!file) {
            state.SkipWithError("save failed");
            return;
        }
        size = file->size();
        benchmark::DoNotOptimize(file->data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.counters["bytes_per_minute"] = static_cast<double>(size) * 60.0 / RUN_SECONDS;
}
BENCHMARK(BM_EncodeAndWriteTenMinuteReplay)->Unit(benchmark::kMillisecond);

// Encodes once, then decodes the same bytes into a new KorvanReplay on each pass, so no pass adds
// to streams filled by an earlier one. Creating and destroying that object is part of the measured
// time.
void BM_LoadAndDecodeTenMinuteReplay(benchmark::State& state)
{
    auto file = TenMinuteRun()->SaveDataToMemory();
    if (!file) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        KorvanReplay replay;
        // The frame count is compared as well, so a load that reports success but gives a run of
        // another length ends the benchmark instead of producing a time.
        if (!replay.LoadDataFromMemory(*file, false) || replay.frameCount != FRAMES) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(replay.frameTimestamps.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file->size());
    state.counters["bytes_per_minute"] = static_cast<double>(file->size()) * 60.0 / RUN_SECONDS;
}
BENCHMARK(BM_LoadAndDecodeTenMinuteReplay)->Unit(benchmark::kMillisecond);

// One recorded frame: the replay's frame bookkeeping, its after-frame step
// (distance, jump input) and the sampling of its recording streams. Arg 0:
// riding (the rider object's body and steering); arg 1: crashed (the board
// and a ragdoll of two halves of eight bodies).
void BM_RecordOneFrame(benchmark::State& state)
{
    engine::Engine::Init();
    {
        auto body = [](const char* name, engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create(name);
            if (parent)
                go->transform()->SetParent(parent, false);
            auto* rb = go->AddComponent<engine::Rigidbody>();
            rb->SetKinematic(true);
            return rb;
        };
        engine::Rigidbody* rider = body("Korvan", nullptr);
        engine::Rigidbody* board = body("Board", nullptr);
        engine::Rigidbody* spine = body("Spine", nullptr);
        engine::Rigidbody* pelvis = body("Pelvis", nullptr);
        // Starts at 1 because the spine and the pelvis are themselves the first body of their
        // half: one root and seven children make eight.
        for (int k = 1; k < LIMBS_PER_HALF; ++k) {
            body("UpperLimb", spine->transform());
            body("LowerLimb", pelvis->transform());
        }
        // The recorder is given the address of turn, and the clock hook captures now by reference,
        // so both are declared outside the loop and outlive every replay made in it.
        float turn = 0.3f;
        float now = 0.0f;
        BaseReplay::gameTimeSource.Set([&] { return now; });
        for (auto _ : state) {
            state.PauseTiming();
            KorvanReplay replay;
            replay.state = BaseReplay::State::RECORDING;
            replay.CreateRecordingStreams();
            replay.SetRecorderTargets(spine, pelvis, board, rider, &turn);
            replay.Start(0.0f);
            // The first toggle starts the ride; with arg 1 the second one, carrying a crash type,
            // moves the replay to its crashed state before any frame is recorded.
            replay.ToggleDetachedFromBoard();
            if (state.range(0) == 1)
                replay.ToggleDetachedFromBoard(CrashType::Vehicle);
            state.ResumeTiming();
            for (int i = 0; i < 1000; ++i) {
                now += 0.1f;
                replay.RecordFrame();
            }
            benchmark::DoNotOptimize(replay.frameTimestamps.data());
        }
        // The reported time is for a pass of 1000 frames, so 250 us per pass means 250 ns per
        // frame; the item rate counts single frames.
        state.SetItemsProcessed(state.iterations() * 1000);
        // Must come before the end of this block, where now, which the hook reads by reference,
        // ceases to exist.
        BaseReplay::gameTimeSource.Clear();
    }
    engine::Engine::Shutdown();
}
BENCHMARK(BM_RecordOneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvan
