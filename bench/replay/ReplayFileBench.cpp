// Writing and reading a three-minute run: encode and save to memory, then
// load, check and decode. Besides the game's event tracks and steering, the
// replay carries synthetic motion tracks with the file layout of the rigid
// body and ragdoll streams (range list, positions on a line, velocities in a
// box, 9-byte rotations with angular velocity), so the sizes are those of a
// real run. Counters: file bytes, bytes per minute of run.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/Global.h"
#include "course/GenerationRules.h"
#include "engine/io/Resources.h"
#include "replay/KorvanReplay.h"
#include "replay/ReplayFunctions.h"

namespace korvan {
namespace {

constexpr int RUN_SECONDS = 180;
constexpr int FRAMES = RUN_SECONDS * BaseReplay::framesPerSecond;
constexpr int CRASH_FRAME = FRAMES - 100; // ten seconds of ragdoll at the end
constexpr int RAGDOLL_LIMBS = 15;

// One sample of a synthetic motion track: a root position and velocity and
// the rotations and angular velocities of its bodies.
struct MotionSample {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> angularVelocities;
};

using MotionStream = GenericRecordingStream<MotionSample, void>;

std::unique_ptr<MotionStream> MakeMotionStream(BaseReplay& replay)
{
    auto stream = std::make_unique<MotionStream>(0, nullptr, nullptr, nullptr, nullptr);
    MotionStream* s = stream.get();
    s->onWrite = [s](ReplayWriter& bin) {
        bin.WriteUInt16(1);
        int n = 0;
        std::vector<float> ts;
        s->WriteTimeStamps(bin, n, ts);
        if (n == 0)
            return;
        std::vector<glm::vec3> positions, velocities;
        glm::vec3 lo(0.0f), hi(0.0f);
        for (int i = 0; i < n; ++i) {
            const auto& f = s->FrameData(static_cast<size_t>(i));
            positions.push_back(f.position);
            velocities.push_back(f.velocity);
            for (const auto& av : f.angularVelocities)
                ReplayFunctions::MinMax(lo, hi, av);
        }
        bin.WriteVector3(lo);
        bin.WriteVector3(hi);
        ReplayFunctions::EncodePositions(bin, ts, positions);
        ReplayFunctions::EncodeVelocities(bin, velocities);
        for (int i = 0; i < n; ++i) {
            const auto& f = s->FrameData(static_cast<size_t>(i));
            bin.WriteUInt16(static_cast<uint16_t>(f.rotations.size()));
            for (size_t k = 0; k < f.rotations.size(); ++k)
                ReplayFunctions::EncodeRotAndAngVel(bin, f.rotations[k], f.angularVelocities[k], lo, hi);
        }
    };
    s->onRead = [s](ReplayReader& bin) {
        bin.ReadUInt16();
        int n = 0;
        std::vector<float> ts;
        s->ReadTimeStamps(bin, n, ts);
        if (n == 0)
            return;
        const glm::vec3 lo = bin.ReadVector3();
        const glm::vec3 hi = bin.ReadVector3();
        auto positions = ReplayFunctions::DecodePositions(bin, ts);
        auto velocities = ReplayFunctions::DecodeVelocities(bin, n);
        for (int i = 0; i < n; ++i) {
            MotionSample f;
            f.position = positions[static_cast<size_t>(i)];
            f.velocity = velocities[static_cast<size_t>(i)];
            const int limbs = bin.ReadUInt16();
            f.rotations.resize(static_cast<size_t>(limbs));
            f.angularVelocities.resize(static_cast<size_t>(limbs));
            for (int k = 0; k < limbs; ++k)
                ReplayFunctions::DecodeRotAndAngVel(bin, f.rotations[static_cast<size_t>(k)],
                                                    f.angularVelocities[static_cast<size_t>(k)], lo, hi);
            s->AddFrame(std::move(f));
        }
    };
    replay.AddRecorder(stream.get());
    return stream;
}

// The game's replay with three synthetic motion streams in front of steering.
class BenchReplay : public KorvanReplay {
public:
    std::unique_ptr<MotionStream> ragdoll, board, body;

    void CreateRecorders() override
    {
        ragdoll = MakeMotionStream(*this);
        board = MakeMotionStream(*this);
        body = MakeMotionStream(*this);
        KorvanReplay::CreateRecorders();
    }
};

std::string HashOf(const std::string& path)
{
    std::string contents, hash;
    GenerationRules::GetContentsAndHashOfFile(path, contents, hash);
    return hash;
}

std::unique_ptr<BenchReplay> ThreeMinuteRun()
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    auto r = std::make_unique<BenchReplay>();
    const std::string prefix = Global::ResourcePrefix();
    r->worldBuilderInfo.seed = 987654;
    r->worldBuilderInfo.SetInfo(HashOf(prefix + "rules"), HashOf(prefix + "prop_rules"));
    r->distance = 2400.0f;
    r->endOfReplayTimestamp = RUN_SECONDS;

    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    r->CreateRecorders();
    r->AddFxRecordingSystem(BaseReplay::FxResult{});
    r->AddPickupRecordingSystem(nullptr);
    r->CreateCrashEffectRecordingSystem();

    glm::vec3 pos(0.0f);
    float steer = 0.0f;
    for (int i = 0; i < FRAMES; ++i) {
        const float t = i * 0.1f + std::fabs(noise(rng)) * 0.01f;
        r->frameTimestamps.push_back(t);
        const glm::vec3 velocity(std::sin(t * 0.7f) * 3.0f, noise(rng) * 0.2f, 14.0f + noise(rng));
        pos += velocity * 0.1f;
        const glm::quat heading = glm::angleAxis(std::sin(t * 0.7f) * 0.4f, glm::vec3(0, 1, 0));
        const glm::vec3 spin(noise(rng), noise(rng), noise(rng));
        if (i < CRASH_FRAME) {
            r->body->AddFrame(MotionSample{pos, velocity, {heading}, {spin}});
            r->board->AddFrame(MotionSample{pos - glm::vec3(0, 0.9f, 0), velocity, {heading}, {spin}});
            steer = std::clamp(steer + noise(rng) * 0.2f, -1.0f, 1.0f);
            r->steeringRecorder->AddFrame(steer);
        } else {
            MotionSample limbs{pos, velocity * 0.5f, {}, {}};
            for (int k = 0; k < RAGDOLL_LIMBS; ++k) {
                limbs.rotations.push_back(glm::normalize(glm::quat(noise(rng), noise(rng), noise(rng), noise(rng))));
                limbs.angularVelocities.push_back(glm::vec3(noise(rng), noise(rng), noise(rng)) * 5.0f);
            }
            r->ragdoll->AddFrame(std::move(limbs));
        }
        if (i % 50 == 0)
            r->fx->AddFxItem(i % 7, t, pos, heading);
    }
    r->frameCount = FRAMES;
    r->body->startStopFrames = {0, CRASH_FRAME};
    r->board->startStopFrames = {0, CRASH_FRAME};
    r->ragdoll->startStopFrames = {CRASH_FRAME, FRAMES};
    r->toggleDetachedFromBoard = {0.0f, CRASH_FRAME * 0.1f};
    r->deathes = {7};
    for (int k = 0; k < 60; ++k)
        r->toggleJumpInput.push_back(k * 2.5f);
    for (int k = 0; k < 12; ++k)
        r->trafficSeeds.push_back(1000 + k);
    r->pickups->AddClaimedPickup(30.0f, 1, 10.0f);
    r->crashEffects->AddPickup(3);
    return r;
}

void BM_EncodeAndWriteThreeMinuteReplay(benchmark::State& state)
{
    auto replay = ThreeMinuteRun();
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
BENCHMARK(BM_EncodeAndWriteThreeMinuteReplay)->Unit(benchmark::kMillisecond);

void BM_LoadAndDecodeThreeMinuteReplay(benchmark::State& state)
{
    auto file = ThreeMinuteRun()->SaveDataToMemory();
    if (!file) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        BenchReplay replay;
        if (!replay.LoadDataFromMemory(*file, false) || replay.frameCount != FRAMES) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(replay.frameTimestamps.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file->size());
    state.counters["bytes_per_minute"] = static_cast<double>(file->size()) * 60.0 / RUN_SECONDS;
}
BENCHMARK(BM_LoadAndDecodeThreeMinuteReplay)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvan
