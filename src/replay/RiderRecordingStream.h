#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "replay/BaseRecordingStream.h"
#include "replay/LimbSample.h"
#include "replay/ReplayFunctions.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

class Rider;

// The track of the rider's thrown body after a crash, as two halves: the
// upper body under the middle-spine bone and the lower body under the
// pelvis. Each half keeps its root's position and velocity and the rotation
// and angular velocity of every rigid body in it. Playback moves the limbs
// kinematically; handing the body back to physics is the replay's business.
class RiderRecordingStream : public BaseRecordingStream {
public:
    static constexpr int SAVE_FILE_VERSION = 1;
    // More limbs than a half of any rider model has; a read frame claiming
    // more is damaged data.
    static constexpr int MAX_LIMBS = 64;

    struct RiderFrame : BaseRecordingStream::Frame {
        struct Data {
            using Bone = LimbSample;
            std::vector<Bone> limbs;
            glm::vec3 rootBonePosition{0.0f};
            glm::vec3 rootBoneVelocity{0.0f};

            Data() = default;
            // Samples a half: every limb, then the root.
            Data(const engine::Rigidbody* root, const std::vector<engine::Rigidbody*>& rootLimbs);
        };
        Data upperBody;
        Data lowerBody;

        // Places one half between two samples.
        static void ApplyInterpolation(const Data& fr1, const Data& fr2, float interpolation, float frametime,
                                       engine::Rigidbody* target, const std::vector<engine::Rigidbody*>& targetLimbs);
    };

    // Room for numFrames samples (0: none until read).
    explicit RiderRecordingStream(int numFrames = 0);

    ReplayFunctions::InterpolateMode interpolateMode = ReplayFunctions::InterpolateMode::Parabolic;
    engine::Rigidbody* upperRoot = nullptr;
    std::vector<engine::Rigidbody*> upperLimbs;
    engine::Rigidbody* lowerRoot = nullptr;
    std::vector<engine::Rigidbody*> lowerLimbs;

    // The halves of a rider body: its middle-spine and pelvis bones.
    void SetTargets(const Rider& rider);
    // The halves under two root bodies: each root and the active bodies below it.
    void SetTargets(engine::Rigidbody* upper, engine::Rigidbody* lower);
    const RiderFrame& FrameAt(size_t index) const { return static_cast<const RiderFrame&>(*frames[index]); }

    void RecordFrame() override;
    void Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime) override;
    void Read(ReplayReader& bin) override;
    void Write(ReplayWriter& bin) override;
};

} // namespace korvan
