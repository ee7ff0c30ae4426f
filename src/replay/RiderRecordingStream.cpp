/*
 * Records, plays back and stores the motion of a rider's body as an upper and a lower half.
 * SetTargets collects the rigid bodies of each half; RecordFrame then samples them into a new
 * frame, and Interpolate places the same bodies between two frames. Write gathers the root tracks
 * and the angular velocity range over all frames before it writes the limbs, because the limbs are
 * encoded against that range. Read takes everything back in exactly that order.
 */
#include "replay/RiderRecordingStream.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Rider.h"

namespace korvan {

namespace {

// The root comes first and is skipped in the child search, so it is listed once. This order is
// also the order of the limb samples in a frame, so recording and playback need bodies collected
// in the same order.
std::vector<engine::Rigidbody*> BodiesAtAndBelow(engine::Rigidbody* root)
{
    std::vector<engine::Rigidbody*> limbs;
    if (!root)
        return limbs;
    limbs.push_back(root);
    for (engine::Rigidbody* body : root->gameObject()->GetComponentsInChildren<engine::Rigidbody>())
        if (body != root)
            limbs.push_back(body);
    return limbs;
}

// A missing bone gives null, which BodiesAtAndBelow turns into an empty half.
engine::Rigidbody* BodyOn(engine::Transform* bone)
{
    return bone ? bone->gameObject()->GetComponent<engine::Rigidbody>() : nullptr;
}

void WriteHalf(ReplayWriter& bin, const RiderRecordingStream::RiderFrame::Data& half, const glm::vec3& minAngVel,
               const glm::vec3& maxAngVel)
{
    // The count fits 16 bits because Write has already refused halves above MAX_LIMBS.
    bin.WriteUInt16(static_cast<uint16_t>(half.limbs.size()));
    for (const auto& bone : half.limbs)
        ReplayFunctions::EncodeRotAndAngVel(bin, bone.rotation, bone.angularVelocity, minAngVel, maxAngVel);
}

void ReadHalf(ReplayReader& bin, RiderRecordingStream::RiderFrame::Data& half, const glm::vec3& minAngVel,
              const glm::vec3& maxAngVel)
{
    const int count = bin.ReadUInt16();
    // The count comes from the file, so it is checked against the limit and then against the bytes
    // left before memory is taken for it. At nine bytes a limb, 20 limbs need 180 more bytes.
    if (count > RiderRecordingStream::MAX_LIMBS)
        throw ReplayReader::Error("a rider frame with more limbs than a rider has");
    bin.Require(static_cast<size_t>(count), 9);
    half.limbs.resize(static_cast<size_t>(count));
    for (auto& bone : half.limbs)
        ReplayFunctions::DecodeRotAndAngVel(bin, bone.rotation, bone.angularVelocity, minAngVel, maxAngVel);
}

} // namespace

// A null root leaves the root position and velocity at zero. The limb pointers are used unchecked,
// so the list must hold no nulls.
RiderRecordingStream::RiderFrame::Data::Data(const engine::Rigidbody* root,
                                             const std::vector<engine::Rigidbody*>& rootLimbs)
{
    limbs.reserve(rootLimbs.size());
    for (const engine::Rigidbody* limb : rootLimbs)
        limbs.push_back({limb->transform()->rotation(), limb->angularVelocity()});
    if (root) {
        rootBonePosition = root->transform()->position();
        rootBoneVelocity = root->velocity();
    }
}

void RiderRecordingStream::RiderFrame::ApplyInterpolation(const Data& fr1, const Data& fr2, float interpolation,
                                                          float frametime, engine::Rigidbody* target,
                                                          const std::vector<engine::Rigidbody*>& targetLimbs)
{
    // Clamping holds the pose at the nearer frame when the time falls outside the pair. The root
    // moves in a straight line: from x = 2 to x = 6, a t of 0.25 gives x = 3.
    const float t = std::clamp(interpolation, 0.0f, 1.0f);
    if (target) {
        target->transform()->SetPosition(fr1.rootBonePosition + (fr2.rootBonePosition - fr1.rootBonePosition) * t);
        target->SetVelocity(fr1.rootBoneVelocity + (fr2.rootBoneVelocity - fr1.rootBoneVelocity) * t);
    }
    LimbSample::Apply(fr1.limbs, fr2.limbs, t, frametime, targetLimbs);
}

RiderRecordingStream::RiderRecordingStream(int numFrames)
{
    // A negative count would turn into a huge size_t, so just positive counts reserve room.
    if (numFrames > 0)
        frames.reserve(static_cast<size_t>(numFrames));
}

void RiderRecordingStream::SetTargets(const Rider& rider)
{
    SetTargets(BodyOn(rider.middleSpine), BodyOn(rider.pelvis));
}

// The bodies are collected once and held by plain pointers. Call it again when the hierarchy
// changes, and do not record or play after the bodies are gone.
void RiderRecordingStream::SetTargets(engine::Rigidbody* upper, engine::Rigidbody* lower)
{
    upperRoot = upper;
    upperLimbs = BodiesAtAndBelow(upper);
    lowerRoot = lower;
    lowerLimbs = BodiesAtAndBelow(lower);
}

void RiderRecordingStream::RecordFrame()
{
    BaseRecordingStream::RecordFrame();
    // A frame is added even when a half has no target, with that half left empty.
    auto frame = std::make_unique<RiderFrame>();
    frame->upperBody = RiderFrame::Data(upperRoot, upperLimbs);
    frame->lowerBody = RiderFrame::Data(lowerRoot, lowerLimbs);
    frames.push_back(std::move(frame));
}

void RiderRecordingStream::Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime)
{
    // The casts are unchecked: both frames must come from this stream's RecordFrame or Read, which
    // create RiderFrame objects.
    const auto& fr1 = static_cast<const RiderFrame&>(fr1_);
    const auto& fr2 = static_cast<const RiderFrame&>(fr2_);
    RiderFrame::ApplyInterpolation(fr1.upperBody, fr2.upperBody, interpolation, frametime, upperRoot, upperLimbs);
    RiderFrame::ApplyInterpolation(fr1.lowerBody, fr2.lowerBody, interpolation, frametime, lowerRoot, lowerLimbs);
}

void RiderRecordingStream::Write(ReplayWriter& bin)
{
    const std::vector<float> timestamps = WriteVersionAndTimeStamps(bin, SAVE_FILE_VERSION, "rider");
    if (timestamps.empty())
        return;
    // Both ends start at zero, so the range includes zero and stays valid when no frame has a
    // limb. The one range serves both halves.
    glm::vec3 minAngVel(0.0f), maxAngVel(0.0f);
    std::vector<glm::vec3> upperPos, upperVel, lowerPos, lowerVel;
    for (size_t i = 0; i < frames.size(); ++i) {
        const RiderFrame& f = FrameAt(i);
        for (const RiderFrame::Data* half : {&f.upperBody, &f.lowerBody}) {
            if (half->limbs.size() > static_cast<size_t>(MAX_LIMBS))
                throw ReplayWriter::Error("a rider half with more limbs than a replay holds");
            for (const auto& bone : half->limbs)
                ReplayFunctions::MinMax(minAngVel, maxAngVel, bone.angularVelocity);
        }
        // Root values are split into one list per quantity because the encoders take a whole track
        // at a time, not a frame.
        upperPos.push_back(f.upperBody.rootBonePosition);
        upperVel.push_back(f.upperBody.rootBoneVelocity);
        lowerPos.push_back(f.lowerBody.rootBonePosition);
        lowerVel.push_back(f.lowerBody.rootBoneVelocity);
    }
    bin.WriteVector3(minAngVel);
    bin.WriteVector3(maxAngVel);
    ReplayFunctions::EncodePositions(bin, timestamps, upperPos);
    ReplayFunctions::EncodeVelocities(bin, upperVel);
    ReplayFunctions::EncodePositions(bin, timestamps, lowerPos);
    ReplayFunctions::EncodeVelocities(bin, lowerVel);
    // Limbs come last, frame by frame with the upper half first, since the number of limbs may
    // differ between frames.
    for (size_t i = 0; i < frames.size(); ++i) {
        WriteHalf(bin, FrameAt(i).upperBody, minAngVel, maxAngVel);
        WriteHalf(bin, FrameAt(i).lowerBody, minAngVel, maxAngVel);
    }
}

void RiderRecordingStream::Read(ReplayReader& bin)
{
    if (bin.ReadUInt16() != SAVE_FILE_VERSION)
        throw ReplayReader::Error("a rider stream of an unknown version");
    int n = 0;
    std::vector<float> timestamps;
    ReadTimeStamps(bin, n, timestamps);
    // The old frames go once the version and timestamps have been read, so a wrong version leaves
    // them in place. An error further on leaves the stream empty or partly filled.
    frames.clear();
    if (n == 0)
        return;
    const glm::vec3 minAngVel = bin.ReadVector3();
    const glm::vec3 maxAngVel = bin.ReadVector3();
    const std::vector<glm::vec3> upperPos = ReplayFunctions::DecodePositions(bin, timestamps);
    const std::vector<glm::vec3> upperVel = ReplayFunctions::DecodeVelocities(bin, n);
    const std::vector<glm::vec3> lowerPos = ReplayFunctions::DecodePositions(bin, timestamps);
    const std::vector<glm::vec3> lowerVel = ReplayFunctions::DecodeVelocities(bin, n);
    // Even a frame without limbs holds two 16-bit counts, so n frames need at least 4 * n bytes;
    // 100 frames need 400. The check comes before the reserve so that a false count cannot ask for
    // memory the data does not back.
    bin.Require(static_cast<size_t>(n), 4);
    frames.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<RiderFrame>();
        ReadHalf(bin, frame->upperBody, minAngVel, maxAngVel);
        ReadHalf(bin, frame->lowerBody, minAngVel, maxAngVel);
        frame->upperBody.rootBonePosition = upperPos[i];
        frame->upperBody.rootBoneVelocity = upperVel[i];
        frame->lowerBody.rootBonePosition = lowerPos[i];
        frame->lowerBody.rootBoneVelocity = lowerVel[i];
        frames.push_back(std::move(frame));
    }
}

} // namespace korvan
