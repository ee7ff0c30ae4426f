/*
 * Records a ragdoll's root and limb bodies frame by frame, poses the same bodies from pairs of
 * frames at playback, and packs the frames into bytes and back. SetTargets comes first, because
 * recording, playback and writing walk the limb list by index. The frames and the limbs' final
 * velocities are the shared state: RecordFrame or Read fills them, Interpolate and Write use the
 * frames, and FinishedPlayback hands the velocities to the bodies. Write and Read must stay mirror
 * images, field by field.
 */
#include "replay/RagdollRecordingStream.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

RagdollRecordingStream::RagdollRecordingStream(int numFrames)
{
    // A negative count cast to size_t would be huge and make reserve throw.
    if (numFrames > 0)
        frames.reserve(static_cast<size_t>(numFrames));
}

// Limbs are matched to samples by their place in the list, so a list of another length set after
// recording makes a later Write of those frames throw.
void RagdollRecordingStream::SetTargets(engine::Rigidbody* root, std::vector<engine::Rigidbody*> limbs)
{
    target = root;
    targetLimbs = std::move(limbs);
}

void RagdollRecordingStream::RecordFrame()
{
    BaseRecordingStream::RecordFrame();
    auto frame = std::make_unique<RagdollFrame>();
    frame->limbs.reserve(targetLimbs.size());
    for (const engine::Rigidbody* limb : targetLimbs)
        frame->limbs.push_back({limb->transform()->rotation(), limb->angularVelocity()});
    // Without a root the frame keeps its zero position and velocity, so Write still finds one
    // entry per frame.
    if (target) {
        frame->rootBonePosition = target->transform()->position();
        frame->rootBoneVelocity = target->velocity();
    }
    frames.push_back(std::move(frame));
    // Rebuilt at each frame, so after the last one it holds the velocities at the end of the
    // recording.
    ragdollFinalVelocities.clear();
    for (const engine::Rigidbody* limb : targetLimbs)
        ragdollFinalVelocities.push_back(limb->velocity());
}

void RagdollRecordingStream::Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime)
{
    // The casts rely on RecordFrame and Read storing nothing but RagdollFrame objects.
    const auto& fr1 = static_cast<const RagdollFrame&>(fr1_);
    const auto& fr2 = static_cast<const RagdollFrame&>(fr2_);
    const float t = std::clamp(interpolation, 0.0f, 1.0f);
    if (target) {
        glm::vec3 p;
        switch (interpolateMode) {
        case ReplayFunctions::InterpolateMode::Lerp:
            p = fr1.rootBonePosition + (fr2.rootBonePosition - fr1.rootBonePosition) * t;
            break;
        case ReplayFunctions::InterpolateMode::Parabolic:
            p = ReplayFunctions::ParabolicInterpolate(fr1.rootBonePosition, fr1.rootBoneVelocity,
                                                      fr2.rootBonePosition, fr2.rootBoneVelocity, t, frametime);
            break;
        case ReplayFunctions::InterpolateMode::Spline:
        default:
            p = ReplayFunctions::Interpolate(fr1.rootBonePosition, fr1.rootBoneVelocity, fr2.rootBonePosition,
                                             fr2.rootBoneVelocity, t, frametime);
            break;
        }
        target->transform()->SetPosition(p);
        // Velocity is blended linearly in every mode: 2 and 6 at t = 0.25 give 3.
        target->SetVelocity(fr1.rootBoneVelocity + (fr2.rootBoneVelocity - fr1.rootBoneVelocity) * t);
    }
    LimbSample::Apply(fr1.limbs, fr2.limbs, t, frametime, targetLimbs);
}

void RagdollRecordingStream::FinishedPlayback()
{
    BaseRecordingStream::FinishedPlayback();
    if (!bReturnPhysics)
        return;
    ReturnPhysics();
    // The two lists can differ in length after Read; with 12 limbs and 10 velocities the last two
    // limbs keep what they have.
    const size_t count = std::min(targetLimbs.size(), ragdollFinalVelocities.size());
    for (size_t i = 0; i < count; ++i)
        targetLimbs[i]->SetVelocity(ragdollFinalVelocities[i]);
}

void RagdollRecordingStream::ReturnPhysics()
{
    for (engine::Rigidbody* limb : targetLimbs)
        limb->SetKinematic(false);
    if (target)
        for (engine::Collider* collider : target->gameObject()->GetComponentsInChildren<engine::Collider>(true))
            collider->SetEnabled(true);
}

void RagdollRecordingStream::Write(ReplayWriter& bin)
{
    const std::vector<float> timestamps = WriteVersionAndTimeStamps(bin, SAVE_FILE_VERSION, "ragdoll");
    // Read stops at the same point when its count is 0.
    if (timestamps.empty())
        return;
    const size_t limbCount = targetLimbs.size();
    if (limbCount > static_cast<size_t>(MAX_LIMBS) || ragdollFinalVelocities.size() != limbCount)
        throw ReplayWriter::Error("a ragdoll stream's limbs do not match its final velocities");
    // One box serves the angular velocities and the final linear ones. It starts at zero, so it
    // contains zero, and one large value coarsens the step for all limbs.
    glm::vec3 lo(0.0f), hi(0.0f);
    std::vector<glm::vec3> positions, velocities;
    for (size_t i = 0; i < frames.size(); ++i) {
        const RagdollFrame& f = FrameAt(i);
        if (f.limbs.size() != limbCount)
            throw ReplayWriter::Error("a ragdoll frame with another number of limbs");
        for (const auto& bone : f.limbs)
            ReplayFunctions::MinMax(lo, hi, bone.angularVelocity);
        positions.push_back(f.rootBonePosition);
        velocities.push_back(f.rootBoneVelocity);
    }
    // These must widen the box before it is written, since a value below lo would wrap when
    // stored.
    for (const glm::vec3& v : ragdollFinalVelocities)
        ReplayFunctions::MinMax(lo, hi, v);
    bin.WriteVector3(lo);
    bin.WriteVector3(hi);
    bin.WriteUInt16(static_cast<uint16_t>(limbCount));
    ReplayFunctions::EncodePositions(bin, timestamps, positions);
    ReplayFunctions::EncodeVelocities(bin, velocities);
    for (size_t i = 0; i < frames.size(); ++i)
        for (const auto& bone : FrameAt(i).limbs)
            ReplayFunctions::EncodeRotAndAngVel(bin, bone.rotation, bone.angularVelocity, lo, hi);
    for (const glm::vec3& v : ragdollFinalVelocities)
        ReplayFunctions::WriteVector3(v, lo, hi, bin);
}

void RagdollRecordingStream::Read(ReplayReader& bin)
{
    if (bin.ReadUInt16() != SAVE_FILE_VERSION)
        throw ReplayReader::Error("a ragdoll stream of an unknown version");
    int n = 0;
    std::vector<float> timestamps;
    ReadTimeStamps(bin, n, timestamps);
    // Cleared before the early return, so an empty stream leaves no earlier recording behind.
    frames.clear();
    ragdollFinalVelocities.clear();
    if (n == 0)
        return;
    const glm::vec3 lo = bin.ReadVector3();
    const glm::vec3 hi = bin.ReadVector3();
    const int limbCount = bin.ReadUInt16();
    if (limbCount > MAX_LIMBS)
        throw ReplayReader::Error("a ragdoll with more limbs than a replay holds");
    const std::vector<glm::vec3> positions = ReplayFunctions::DecodePositions(bin, timestamps);
    const std::vector<glm::vec3> velocities = ReplayFunctions::DecodeVelocities(bin, n);
    // 9 bytes per limb and frame: 100 frames of 12 limbs need 10800. Checking first makes a
    // damaged count fail before the frames are allocated.
    bin.Require(static_cast<size_t>(n) * static_cast<size_t>(limbCount), 9);
    frames.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<RagdollFrame>();
        frame->limbs.resize(static_cast<size_t>(limbCount));
        for (auto& bone : frame->limbs)
            ReplayFunctions::DecodeRotAndAngVel(bin, bone.rotation, bone.angularVelocity, lo, hi);
        frame->rootBonePosition = positions[static_cast<size_t>(i)];
        frame->rootBoneVelocity = velocities[static_cast<size_t>(i)];
        frames.push_back(std::move(frame));
    }
    // Three 16-bit components per final velocity.
    bin.Require(static_cast<size_t>(limbCount), 6);
    for (int k = 0; k < limbCount; ++k)
        ragdollFinalVelocities.push_back(ReplayFunctions::ReadVector3(bin, lo, hi));
}

} // namespace korvan
