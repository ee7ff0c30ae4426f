#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "replay/BaseRecordingStream.h"
#include "replay/ReplayFunctions.h"

namespace engine {
class Rigidbody;
}

namespace korvan {

// The track of one rigid body: its centre of mass, linear velocity, rotation
// and angular velocity per recorded frame, played back by moving the body's
// transform so that its centre of mass (not its pivot) follows the path.
// Without velocities (DisableVelocityRecording, before recording or reading)
// the file layout changes: nothing in the file tells the two apart.
class RigidBodyRecordingStream : public BaseRecordingStream {
public:
    static constexpr int SAVE_FILE_VERSION = 1;

    struct RigidBodyFrame : BaseRecordingStream::Frame {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 angularVelocity{0.0f};
    };

    // Room for numFrames samples (0: none until read).
    explicit RigidBodyRecordingStream(int numFrames = 0);

    engine::Rigidbody* target = nullptr;
    bool bUsingVelocity = true;
    ReplayFunctions::InterpolateMode interpolateMode = ReplayFunctions::InterpolateMode::Parabolic;

    void SetTargets(engine::Rigidbody* body) { target = body; }
    void DisableVelocityRecording() { bUsingVelocity = false; }
    const RigidBodyFrame& FrameAt(size_t index) const { return static_cast<const RigidBodyFrame&>(*frames[index]); }

    void RecordFrame() override;
    void Interpolate(const Frame& fr1_, const Frame& fr2_, float interpolation, float frametime) override;
    void FinishedPlayback() override;
    void ReturnPhysics() override;
    void Read(ReplayReader& bin) override;
    void Write(ReplayWriter& bin) override;
};

} // namespace korvan
