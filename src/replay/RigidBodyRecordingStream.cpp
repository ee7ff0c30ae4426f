/*
 * Records one rigid body's motion, plays it back through the body's transform and stores it in a
 * replay. Positions are kept at the centre of mass: RecordFrame adds the rotated offset from the
 * pivot, and Interpolate takes it away again. The flag bUsingVelocity runs through every step,
 * choosing what is sampled, which curve is followed, what is written and how it is read. After
 * playback the body can be handed back to physics with the last frame's velocities.
 */
#include "replay/RigidBodyRecordingStream.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace korvan {

RigidBodyRecordingStream::RigidBodyRecordingStream(int numFrames)
{
    if (numFrames > 0)
        frames.reserve(static_cast<size_t>(numFrames));
}

void RigidBodyRecordingStream::RecordFrame()
{
    BaseRecordingStream::RecordFrame();
    auto frame = std::make_unique<RigidBodyFrame>();
    if (target) {
        // From the transform, which playback moves: a kinematic body's
        // physics pose may lag it by a step.
        const engine::Transform* t = target->transform();
        frame->rotation = t->rotation();
        // The local centre of mass is turned into world space. With the pivot at (1, 0, 0), no
        // rotation and a centre of mass at (0, 0.5, 0), the stored position is (1, 0.5, 0).
        frame->position = t->position() + frame->rotation * target->centerOfMass();
        if (bUsingVelocity) {
            frame->velocity = target->velocity();
            frame->angularVelocity = target->angularVelocity();
        }
    }
    // Without a target the frame still goes in, with its default values.
    frames.push_back(std::move(frame));
}

void RigidBodyRecordingStream::Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation,
                                           float frametime)
{
    if (!target)
        return;
    const auto& fr1 = static_cast<const RigidBodyFrame&>(fr1_);
    const auto& fr2 = static_cast<const RigidBodyFrame&>(fr2_);
    const float t = std::clamp(interpolation, 0.0f, 1.0f);
    // The rotation is worked out before the position because the pivot is found from the turned
    // centre of mass offset below.
    const glm::quat r = ReplayFunctions::Interpolate(fr1.rotation, fr1.angularVelocity, fr2.rotation,
                                                     fr2.angularVelocity, t, frametime);
    glm::vec3 c;
    // Frames without velocities hold zeros there, which would bend the curved modes, so the path
    // is a straight line whatever interpolateMode says.
    if (!bUsingVelocity) {
        c = fr1.position + (fr2.position - fr1.position) * t;
    } else {
        switch (interpolateMode) {
        case ReplayFunctions::InterpolateMode::Lerp:
            c = fr1.position + (fr2.position - fr1.position) * t;
            break;
        case ReplayFunctions::InterpolateMode::Parabolic:
            c = ReplayFunctions::ParabolicInterpolate(fr1.position, fr1.velocity, fr2.position, fr2.velocity, t,
                                                      frametime);
            break;
        // An unknown mode value also ends up here and uses the spline.
        case ReplayFunctions::InterpolateMode::Spline:
        default:
            c = ReplayFunctions::Interpolate(fr1.position, fr1.velocity, fr2.position, fr2.velocity, t, frametime);
            break;
        }
    }
    // This reverses the sum in RecordFrame: c is the centre of mass, and the pivot lies the
    // rotated offset away from it. Using c directly would shift the body by that offset.
    target->transform()->SetPositionAndRotation(c - r * target->centerOfMass(), r);
    // Skipped without recorded velocities, as the zeros in the frames would overwrite the body's
    // own.
    if (bUsingVelocity) {
        target->SetVelocity(fr1.velocity + (fr2.velocity - fr1.velocity) * t);
        target->SetAngularVelocity(fr1.angularVelocity + (fr2.angularVelocity - fr1.angularVelocity) * t);
    }
}

void RigidBodyRecordingStream::FinishedPlayback()
{
    BaseRecordingStream::FinishedPlayback();
    if (bReturnPhysics)
        ReturnPhysics();
}

void RigidBodyRecordingStream::ReturnPhysics()
{
    // An empty stream has no last frame to take velocities from, so the body is left as it is,
    // still kinematic if it was.
    if (!target || frames.empty())
        return;
    // The body is released from kinematic control before it gets its velocities, so they go to a
    // body that physics moves.
    target->SetKinematic(false);
    if (bUsingVelocity) {
        const auto& last = static_cast<const RigidBodyFrame&>(*frames.back());
        target->SetVelocity(last.velocity);
        target->SetAngularVelocity(last.angularVelocity);
    }
}

void RigidBodyRecordingStream::Write(ReplayWriter& bin)
{
    const std::vector<float> timestamps = WriteVersionAndTimeStamps(bin, SAVE_FILE_VERSION, "rigid-body");
    if (timestamps.empty())
        return;
    std::vector<glm::vec3> positions, velocities, angular;
    std::vector<glm::quat> rotations;
    positions.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const RigidBodyFrame& f = FrameAt(i);
        positions.push_back(f.position);
        velocities.push_back(f.velocity);
        angular.push_back(f.angularVelocity);
        rotations.push_back(f.rotation);
    }
    // Positions come first in both layouts. Without velocities just the rotations follow, encoded
    // with the timestamps; with them come the velocities, the angular velocity range and one
    // rotation and angular velocity pair per frame.
    ReplayFunctions::EncodePositions(bin, timestamps, positions);
    if (!bUsingVelocity) {
        ReplayFunctions::EncodeRotations(bin, timestamps, rotations);
        return;
    }
    ReplayFunctions::EncodeVelocities(bin, velocities);
    // The range starts inside out so that the first sample sets both ends. Samples of 2 and 5 on
    // an axis give 2 to 5, without pulling zero in as a zero start would.
    glm::vec3 minAngVel(FLT_MAX), maxAngVel(-FLT_MAX);
    for (const glm::vec3& w : angular)
        ReplayFunctions::MinMax(minAngVel, maxAngVel, w);
    bin.WriteVector3(minAngVel);
    bin.WriteVector3(maxAngVel);
    for (size_t i = 0; i < frames.size(); ++i)
        ReplayFunctions::EncodeRotAndAngVel(bin, rotations[i], angular[i], minAngVel, maxAngVel);
}

void RigidBodyRecordingStream::Read(ReplayReader& bin)
{
    if (bin.ReadUInt16() != SAVE_FILE_VERSION)
        throw ReplayReader::Error("a rigid-body stream of an unknown version");
    int n = 0;
    std::vector<float> timestamps;
    ReadTimeStamps(bin, n, timestamps);
    frames.clear();
    if (n == 0)
        return;
    const std::vector<glm::vec3> positions = ReplayFunctions::DecodePositions(bin, timestamps);
    // These zeros stand when the file has no velocities, so the loop that builds the frames serves
    // both layouts.
    std::vector<glm::vec3> velocities(static_cast<size_t>(n), glm::vec3(0.0f));
    std::vector<glm::vec3> angular(static_cast<size_t>(n), glm::vec3(0.0f));
    std::vector<glm::quat> rotations;
    if (bUsingVelocity) {
        velocities = ReplayFunctions::DecodeVelocities(bin, n);
        const glm::vec3 minAngVel = bin.ReadVector3();
        const glm::vec3 maxAngVel = bin.ReadVector3();
        // Nine bytes a frame must be left before the rotations are sized and decoded: 200 frames
        // need 1800.
        bin.Require(static_cast<size_t>(n), 9);
        rotations.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ReplayFunctions::DecodeRotAndAngVel(bin, rotations[i], angular[i], minAngVel, maxAngVel);
    } else {
        rotations = ReplayFunctions::DecodeRotations(bin, timestamps);
    }
    // Every list is indexed up to n here, so the decoders must give one entry per timestamp.
    frames.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<RigidBodyFrame>();
        frame->position = positions[i];
        frame->velocity = velocities[i];
        frame->rotation = rotations[i];
        frame->angularVelocity = angular[i];
        frames.push_back(std::move(frame));
    }
}

} // namespace korvan
