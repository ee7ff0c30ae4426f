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

// The general track of a ragdoll given as a root body and an explicit list
// of limb bodies, with the limbs' last linear velocities so that physics can
// take the ragdoll over where the recording ends. The game's rider uses the
// two-half rider stream instead; this one completes the framework.
class RagdollRecordingStream : public BaseRecordingStream {
public:
    static constexpr int SAVE_FILE_VERSION = 1;
    // More limbs than a ragdoll of the game has; a read count above is damage.
    static constexpr int MAX_LIMBS = 64;

    struct RagdollFrame : BaseRecordingStream::Frame {
        using Bone = LimbSample;
        std::vector<Bone> limbs;
        glm::vec3 rootBonePosition{0.0f};
        glm::vec3 rootBoneVelocity{0.0f};
    };

    explicit RagdollRecordingStream(int numFrames = 0);

    std::vector<glm::vec3> ragdollFinalVelocities;
    engine::Rigidbody* target = nullptr;
    std::vector<engine::Rigidbody*> targetLimbs;
    ReplayFunctions::InterpolateMode interpolateMode = ReplayFunctions::InterpolateMode::Parabolic;

    void SetTargets(engine::Rigidbody* root, std::vector<engine::Rigidbody*> limbs);
    const RagdollFrame& FrameAt(size_t index) const { return static_cast<const RagdollFrame&>(*frames[index]); }

    void RecordFrame() override;
    void Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime) override;
    void FinishedPlayback() override;
    // The limbs go back to physics with the root's colliders enabled.
    void ReturnPhysics() override;
    void Read(ReplayReader& bin) override;
    void Write(ReplayWriter& bin) override;
};

} // namespace korvan
