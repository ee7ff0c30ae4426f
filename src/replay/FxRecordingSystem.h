#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace korvan {

// The particle-effect spawns of a replay: effect type id, pose and an
// optional velocity at a replay time, fired once each in playback.
class FxRecordingSystem {
public:
    struct FxItem {
        float timestamp = 0.0f;
        int type = 0;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 velocity{0.0f};
    };

    using Result = std::function<void(int type, const glm::vec3& position, const glm::quat& rotation)>;
    using ResultWithVelocity = std::function<void(int type, const glm::vec3& position, const glm::quat& rotation,
                                                  const glm::vec3& velocity)>;

    static constexpr int VERSION = 1;

    explicit FxRecordingSystem(Result result);
    explicit FxRecordingSystem(ResultWithVelocity resultWithVelocity);

    // The next event to fire; appending moves it past the new event.
    int current = 0;
    std::vector<FxItem> items;
    Result result;
    ResultWithVelocity resultWithVelocity;

    void AddFxItem(int type, float timestamp, const glm::vec3& position, const glm::quat& rotation);
    void AddFxItem(int type, float timestamp, const glm::vec3& position, const glm::quat& rotation,
                   const glm::vec3& velocity);
    // Fires every event whose time lies strictly before the given time.
    void Update(float timestamp);
    void Reset() { current = 0; }

    // u16 version, u16 count; then the event times as a timestamps block and
    // per event: type byte, position (3 f32), rotation (6 bytes), a velocity
    // flag and, when set, the velocity as a crushed vector. Type ids outside
    // 0..255 cannot be written.
    void Write(ReplayWriter& bin) const;
    void Read(ReplayReader& bin);
};

} // namespace korvan
