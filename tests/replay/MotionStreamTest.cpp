/*
 * Checks the recording streams for a rigid body, a two-part rider and a ragdoll by carrying motion
 * through their whole path. Record moves a body on a hand-driven clock while a replay samples it,
 * RoundTrip writes the stream and reads the bytes into a second stream, and PlayAt or Interpolate
 * then poses a second body from what was read. The timestamps belong to the replay and not to the
 * stream's bytes, so the reading stream is registered with a replay holding a copy of them before
 * Read. Exact byte counts pin the layout, and tolerances bound the loss from packing.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestSupport.h"
#include "replay/BaseReplay.h"
#include "replay/RagdollRecordingStream.h"
#include "replay/RiderRecordingStream.h"
#include "replay/RigidBodyRecordingStream.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using testing::Bytes;
using testing::TestClock;
using Mode = ReplayFunctions::InterpolateMode;

// A kinematic body on an object of its own, nothing to collide with.
engine::Rigidbody* KinematicBody(const std::string& name, engine::Transform* parent = nullptr)
{
    engine::GameObject* go = engine::GameObject::Create(name);
    if (parent)
        go->transform()->SetParent(parent, false);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    body->SetDetectCollisions(false);
    return body;
}

// The tilted axis makes x, y and z of the quaternion all change with the angle (in radians), so an
// error in one component shows.
glm::quat Turn(float angle) { return glm::angleAxis(angle, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f))); }

// A replay recording at 10 frames per second on a hand-moved clock, with one
// stream registered and recording.
class MotionStreamTest : public physicstest::PhysicsFixture {
protected:
    // Samples a stream while move places its body. The frame count is nominal: 20 gives 120 steps
    // of 1/60 s, or two seconds, and the tests compare with replay.frameCount for the number
    // really taken.
    template <class Stream>
    void Record(Stream& stream, int frames, const std::function<void(int)>& move)
    {
        replay.AddRecorder(&stream);
        replay.state = BaseReplay::State::RECORDING;
        replay.Start(0.0f);
        stream.StartRecording();
        for (int f = 0; f < frames * 6; ++f) {
            move(f);
            clock.Frame(replay, 1.0f / 60.0f);
        }
        stream.EndRecording();
        replay.Stop();
    }

    // The stream written and read back into `into` (registered with a replay
    // holding the same timestamps).
    template <class Stream>
    Bytes RoundTrip(Stream& stream, Stream& into)
    {
        ReplayWriter w;
        stream.Write(w);
        Bytes bytes = w.TakeBytes();
        readBack.frameTimestamps = replay.frameTimestamps;
        readBack.frameCount = replay.frameCount;
        readBack.AddRecorder(&into);
        ReplayReader r(bytes);
        into.Read(r);
        // Every byte must be used; a leftover would put a reader out of step for whatever follows.
        EXPECT_EQ(r.Position(), bytes.size());
        return bytes;
    }

    // Plays the read stream at replay time t (frame iteration caught up first).
    void PlayAt(float t)
    {
        readBack.Reset();
        readBack.state = BaseReplay::State::PLAYBACK;
        clock.now = 100.0f;
        readBack.Start(0.0f);
        clock.now = 100.0f + t;
        // One call for each timestamp, enough to reach the last frame even where a call moves on
        // by a single frame.
        for (size_t i = 0; i < readBack.frameTimestamps.size(); ++i)
            readBack.CalculateFrameIter();
        readBack.PlayFrame();
    }

    TestClock clock;
    BaseReplay replay;
    BaseReplay readBack;
};

TEST_F(MotionStreamTest, ABodyWithAnOffsetCentreOfMassPlaysItsCentreOnThePath)
{
    engine::Rigidbody* body = KinematicBody("Board");
    // The offset is about 0.41 long, which is why the pivot can be expected more than 0.3 away
    // from the centre later on.
    body->SetCenterOfMass({0.0f, 0.4f, 0.1f});
    RigidBodyRecordingStream stream(1200);
    stream.SetTargets(body);
    std::vector<glm::vec3> centres;
    Record(stream, 20, [&](int f) {
        const float t = f / 60.0f;
        body->transform()->SetPositionAndRotation({std::sin(t) * 2.0f, 0.5f * t, 8.0f * t}, Turn(t));
        body->SetVelocity({std::cos(t) * 2.0f, 0.5f, 8.0f});
        body->SetAngularVelocity({0.0f, 1.0f + t, 0.0f});
    });
    ASSERT_EQ(stream.frames.size(), static_cast<size_t>(replay.frameCount));
    for (size_t i = 0; i < stream.frames.size(); ++i)
        centres.push_back(stream.FrameAt(i).position);

    RigidBodyRecordingStream back;
    back.bReturnPhysics = false;
    engine::Rigidbody* played = KinematicBody("Played");
    // The pivot is worked out from the target's own offset, so both bodies need the same one.
    played->SetCenterOfMass(body->centerOfMass());
    back.SetTargets(played);
    const Bytes bytes = RoundTrip(stream, back);
    const size_t n = stream.frames.size();
    // 92 fixed bytes and 21 for each frame: ten frames would take 302. A different size means the
    // stored layout has changed.
    EXPECT_EQ(bytes.size(), 2 + 2 + 4 + (36 + 6 * n) + (24 + 6 * n) + 24 + 9 * n);
    ASSERT_EQ(back.frames.size(), n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_LT(glm::length(back.FrameAt(i).position - centres[i]), 2e-3f) << i;
        // Compared with what the stream sampled, since a kinematic body need not report the
        // velocities set on it.
        EXPECT_LT(glm::length(back.FrameAt(i).velocity - stream.FrameAt(i).velocity), 2e-3f) << i;
        EXPECT_GT(std::abs(glm::dot(back.FrameAt(i).rotation, stream.FrameAt(i).rotation)), 0.9999f) << i;
    }

    // Between frames 5 and 6, every blend mode puts the centre of mass on
    // the straight line between them and the pivot back by the rotated offset.
    const float t5 = readBack.frameTimestamps[5], t6 = readBack.frameTimestamps[6];
    std::vector<glm::vec3> placed;
    for (Mode mode : {Mode::Lerp, Mode::Parabolic, Mode::Spline}) {
        back.interpolateMode = mode;
        PlayAt(t5 + (t6 - t5) * 0.25f);
        const glm::vec3 expected = glm::mix(back.FrameAt(5).position, back.FrameAt(6).position, 0.25f);
        const glm::quat r = played->transform()->rotation();
        EXPECT_LT(glm::length(played->transform()->position() + r * played->centerOfMass() - expected), 1e-4f);
        EXPECT_GT(glm::length(played->transform()->position() - expected), 0.3f) << "the pivot is not the centre";
        placed.push_back(played->transform()->position());
    }
    // Exact equality: for this stream the blend mode may not alter the placement at all.
    EXPECT_EQ(placed[0], placed[1]);
    EXPECT_EQ(placed[1], placed[2]);

    // Handing the body back: dynamic, with the last frame's velocities.
    played->SetKinematic(true);
    // The body was just made kinematic, so the check after this call can only pass through the
    // call itself.
    back.ReturnPhysics();
    EXPECT_FALSE(played->isKinematic());
    EXPECT_LT(glm::length(played->angularVelocity() - back.FrameAt(n - 1).angularVelocity), 1e-3f);
}

TEST_F(MotionStreamTest, RigidBodyStreamLayouts)
{
    engine::Rigidbody* body = KinematicBody("Body");
    // Without velocities the rotations are line-coded and nothing else is kept.
    RigidBodyRecordingStream plain(0);
    plain.DisableVelocityRecording();
    plain.SetTargets(body);
    Record(plain, 5, [&](int f) {
        body->transform()->SetPositionAndRotation({0.0f, 0.0f, f * 0.1f}, Turn(f * 0.05f));
        body->SetAngularVelocity({0.0f, 3.0f, 0.0f}); // the same every frame
    });
    RigidBodyRecordingStream plainBack;
    plainBack.DisableVelocityRecording();
    RoundTrip(plain, plainBack);
    ASSERT_EQ(plainBack.frames.size(), plain.frames.size());
    EXPECT_EQ(plainBack.FrameAt(3).velocity, glm::vec3(0.0f));
    EXPECT_GT(std::abs(glm::dot(plainBack.FrameAt(3).rotation, plain.FrameAt(3).rotation)), 0.9999f);

    // A constant angular velocity comes back exactly (its bounds are equal).
    // The body is dynamic here: a kinematic body's velocities are the physics
    // world's, not what was set.
    body->SetKinematic(false);
    body->SetUseGravity(false);
    // Drag would pull the spin below 3 during a physics step, and the smallest and largest values
    // would no longer be equal.
    body->SetAngularDrag(0.0f);
    RigidBodyRecordingStream spun(0);
    spun.SetTargets(body);
    // The second recording starts its frame numbers from zero again, without the first one's times
    // in front.
    replay.frameTimestamps.clear();
    replay.frameCount = 0;
    Record(spun, 5, [&](int f) {
        body->transform()->SetPosition({0.0f, 0.0f, f * 0.1f});
        body->SetAngularVelocity({0.0f, 3.0f, 0.0f});
    });
    RigidBodyRecordingStream spunBack;
    // readBack still lists plainBack, which belongs to the finished case.
    readBack.recorderObjects.clear();
    RoundTrip(spun, spunBack);
    for (size_t i = 0; i < spunBack.frames.size(); ++i)
        EXPECT_EQ(spunBack.FrameAt(i).angularVelocity, glm::vec3(0.0f, 3.0f, 0.0f));

    // Empty: version and an empty range list; an unknown version is damage.
    RigidBodyRecordingStream empty;
    ReplayWriter w;
    empty.Write(w);
    // Two 16-bit numbers, low byte first: version 1 and a count of 0.
    EXPECT_EQ(w.Bytes(), (Bytes{1, 0, 0, 0}));
    // Only the version differs from the valid empty stream, so the error can only come from it.
    const Bytes v2{2, 0, 0, 0};
    ReplayReader r(v2);
    EXPECT_THROW(empty.Read(r), ReplayReader::Error);
}

// Two halves: a spine with two arm bodies below it, a pelvis with one leg.
struct RagdollHalves {
    // Members are initialised in the order they are declared, so a parent has to stand before the
    // bodies that use its transform.
    engine::Rigidbody* spine = KinematicBody("MiddleSpine");
    engine::Rigidbody* armL = KinematicBody("ArmL", spine->transform());
    engine::Rigidbody* armR = KinematicBody("ArmR", spine->transform());
    engine::Rigidbody* pelvis = KinematicBody("Pelvis");
    engine::Rigidbody* leg = KinematicBody("Leg", pelvis->transform());

    void Pose(float t)
    {
        spine->transform()->SetPosition({0.0f, 1.2f + t, 3.0f * t});
        pelvis->transform()->SetPosition({0.0f, 0.9f + t, 3.0f * t});
        spine->SetVelocity({0.0f, 1.0f, 3.0f});
        pelvis->SetVelocity({0.0f, 1.0f, 3.0f});
        int k = 0;
        // Parents come before their children: turning the spine afterwards would carry the arms
        // away from the rotation just set. The angles run t, 2t, 3t, 4t, 5t and the x spins -2 to
        // 2.
        for (engine::Rigidbody* b : {spine, armL, armR, pelvis, leg}) {
            b->transform()->SetRotation(Turn(t * (1.0f + k)));
            b->SetAngularVelocity({k - 2.0f, 4.0f * t, -1.5f});
            ++k;
        }
    }
};

TEST_F(MotionStreamTest, RiderStreamRecordsBothHalvesAndPlaysThemKinematically)
{
    RagdollHalves body;
    RiderRecordingStream stream(300);
    stream.SetTargets(body.spine, body.pelvis);
    ASSERT_EQ(stream.upperLimbs.size(), 3u);
    EXPECT_EQ(stream.upperLimbs[0], body.spine);
    ASSERT_EQ(stream.lowerLimbs.size(), 2u);
    Record(stream, 12, [&](int f) { body.Pose(f / 60.0f); });
    const size_t n = stream.frames.size();
    ASSERT_EQ(n, static_cast<size_t>(replay.frameCount));

    RagdollHalves played;
    RiderRecordingStream back;
    back.SetTargets(played.spine, played.pelvis);
    const Bytes bytes = RoundTrip(stream, back);
    // 152 fixed bytes and 73 for each frame: ten frames would take 882. Each half carries a 2-byte
    // limb count and 9 bytes for each limb, so 3 limbs take 29 and 2 take 20.
    EXPECT_EQ(bytes.size(), 2 + 2 + 4 + 24 + 2 * ((36 + 6 * n) + (24 + 6 * n)) + n * (2 + 27 + 2 + 18));
    ASSERT_EQ(back.frames.size(), n);
    // The largest angular velocity (4 t at the last frame) within 12 bits of its range.
    const float wMax = stream.FrameAt(n - 1).upperBody.limbs[0].angularVelocity.y;
    // One step out of 4095 over a range of 0 to wMax, plus a little for rounding: for a wMax of 4
    // about 0.0011.
    EXPECT_NEAR(back.FrameAt(n - 1).upperBody.limbs[0].angularVelocity.y, wMax, wMax / 4095.0f + 1e-4f);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_LT(glm::length(back.FrameAt(i).lowerBody.rootBonePosition -
                              stream.FrameAt(i).lowerBody.rootBonePosition), 2e-3f);
        EXPECT_EQ(back.FrameAt(i).upperBody.limbs.size(), 3u);
    }

    // Fraction 0 (and anything below) is frame 1 exactly, above 1 is frame 2.
    const auto& f1 = back.FrameAt(4);
    const auto& f2 = back.FrameAt(5);
    for (float t : {0.0f, -3.0f}) {
        back.Interpolate(f1, f2, t, 0.1f);
        EXPECT_EQ(played.spine->transform()->position(), f1.upperBody.rootBonePosition);
        EXPECT_GT(std::abs(glm::dot(played.leg->transform()->rotation(), f1.lowerBody.limbs[1].rotation)), 0.99999f);
    }
    back.Interpolate(f1, f2, 7.0f, 0.1f);
    EXPECT_EQ(played.pelvis->transform()->position(), f2.lowerBody.rootBonePosition);
    EXPECT_TRUE(played.armR->isKinematic());
    EXPECT_EQ(played.armR->angularVelocity(), glm::vec3(0.0f));

    // A rider model with fewer limbs than the target moves only what it has.
    RiderRecordingStream::RiderFrame shortFrame;
    // One limb with default values: the spine gets the identity rotation, and the two arms have no
    // data.
    shortFrame.upperBody.limbs.resize(1);
    // A local rotation, because the arm's world rotation changes when the spine turns.
    played.armL->transform()->SetLocalRotation(Turn(2.0f));
    RiderRecordingStream::RiderFrame::ApplyInterpolation(shortFrame.upperBody, shortFrame.upperBody, 0.5f, 0.1f,
                                                         played.spine, back.upperLimbs);
    EXPECT_GT(std::abs(glm::dot(played.armL->transform()->localRotation(), Turn(2.0f))), 0.99999f);
    EXPECT_GT(std::abs(glm::dot(played.spine->transform()->rotation(), glm::quat(1, 0, 0, 0))), 0.99999f);
}

TEST_F(MotionStreamTest, DamagedRiderStreamsAreRefused)
{
    RiderRecordingStream empty;
    ReplayWriter w;
    empty.Write(w);
    EXPECT_EQ(w.Bytes(), (Bytes{1, 0, 0, 0}));

    RagdollHalves body;
    RiderRecordingStream stream(0);
    stream.SetTargets(body.spine, body.pelvis);
    Record(stream, 3, [&](int f) { body.Pose(f / 60.0f); });
    ReplayWriter good;
    stream.Write(good);
    // The first frame's upper limb count sits after the header, the bounds
    // and the four blocks.
    const size_t n = stream.frames.size();
    // With four frames this is byte 248: 8 of header, 24 of bounds and 2 times 108 of blocks.
    const size_t countAt = 2 + 2 + 4 + 24 + 2 * ((36 + 6 * n) + (24 + 6 * n));
    for (uint16_t count : {uint16_t{65}, uint16_t{60000}}) {
        Bytes bad = good.Bytes();
        bad[countAt] = static_cast<uint8_t>(count);
        bad[countAt + 1] = static_cast<uint8_t>(count >> 8);
        RiderRecordingStream into;
        // From the second round on, readBack would still point to the stream of the round before,
        // which no longer exists.
        readBack.recorderObjects.clear();
        readBack.frameTimestamps = replay.frameTimestamps;
        readBack.AddRecorder(&into);
        ReplayReader r(bad);
        EXPECT_THROW(into.Read(r), ReplayReader::Error) << count;
    }
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

TEST_F(MotionStreamTest, RagdollStreamKeepsItsLimbsAndHandsTheirLastVelocitiesToPhysics)
{
    engine::Rigidbody* root = KinematicBody("Root");
    std::vector<engine::Rigidbody*> limbs = {KinematicBody("A", root->transform()),
                                             KinematicBody("B", root->transform())};
    // A dynamic limb keeps the velocity set on it; B stays kinematic and at rest, which gives the
    // ranges their other end at 0.
    limbs[0]->SetKinematic(false);
    limbs[0]->SetUseGravity(false);
    limbs[0]->SetDrag(0.0f);
    RagdollRecordingStream stream(0);
    stream.SetTargets(root, limbs);
    Record(stream, 6, [&](int f) {
        root->transform()->SetPosition({0.0f, 1.0f, f * 0.2f});
        limbs[0]->SetVelocity({2.0f, -1.0f, 0.0f});
        limbs[1]->transform()->SetRotation(Turn(f * 0.1f));
    });
    ASSERT_EQ(stream.ragdollFinalVelocities.size(), 2u);
    const glm::vec3 lastA = stream.ragdollFinalVelocities[0];

    RagdollRecordingStream back;
    engine::Rigidbody* playedRoot = KinematicBody("PlayedRoot");
    std::vector<engine::Rigidbody*> playedLimbs = {KinematicBody("PA", playedRoot->transform())}; // one fewer
    back.SetTargets(playedRoot, playedLimbs);
    RoundTrip(stream, back);
    ASSERT_EQ(back.frames.size(), stream.frames.size());
    ASSERT_EQ(back.FrameAt(2).limbs.size(), 2u);
    // The range is x 0..2, y -1..0: a component on the maximum comes back
    // just below it, one on the minimum exactly.
    ASSERT_EQ(lastA, glm::vec3(2.0f, -1.0f, 0.0f));
    // The range is cut into 65536 steps and the highest code is 65535, so 2 comes back as about
    // 1.99997.
    EXPECT_FLOAT_EQ(back.ragdollFinalVelocities[0].x, 2.0f * 65535.0f / 65536.0f);
    EXPECT_EQ(back.ragdollFinalVelocities[0].y, -1.0f);
    // B's zero is the minimum in x, so exact, but the maximum in y: -1 + 65535/65536 = -1/65536.
    EXPECT_EQ(back.ragdollFinalVelocities[1].x, 0.0f);
    EXPECT_FLOAT_EQ(back.ragdollFinalVelocities[1].y, -1.0f / 65536.0f);

    // Two recorded limbs on a one-limb target: the extra one has nowhere to go and must be passed
    // over.
    back.Interpolate(back.FrameAt(2), back.FrameAt(3), 0.5f, 0.1f);
    EXPECT_NEAR(playedRoot->transform()->position().z,
                (back.FrameAt(2).rootBonePosition.z + back.FrameAt(3).rootBonePosition.z) / 2, 1e-5f);
    EXPECT_TRUE(playedLimbs[0]->isKinematic());
    back.FinishedPlayback();
    EXPECT_FALSE(playedLimbs[0]->isKinematic()) << "handed back to physics";
}

} // namespace
} // namespace korvan
