#pragma once

#include <functional>
#include <vector>

#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace korvan {

// Two event lists of a replay: the values handed out to pickups as they
// appeared on the course (returned in the same order in playback), and the
// timed claims of pickups (index and duration) that playback applies again.
class PickupRecordingSystem {
public:
    struct PickupItem {
        float timestamp = 0.0f;
        int pickupIndex = 0;
        float duration = 0.0f;
    };

    using ApplyClaimedPickup = std::function<void(int pickupIndex, float duration)>;

    static constexpr int VERSION = 1;

    explicit PickupRecordingSystem(ApplyClaimedPickup applyClaimedPickup);

    ApplyClaimedPickup applyClaimedPickup;
    std::vector<PickupItem> pickupsClaimed;
    std::vector<int> pickupsOnField;
    int pickupOnFieldCurrent = 0;
    int pickupClaimedCurrent = 0;

    void AddPickup(int i);
    // The next handed-out value, advancing; -1 once they run out.
    int GetNextPickup();
    void AddClaimedPickup(float timestamp, int pickupid, float duration);
    // Fires every claim whose time lies strictly before the given time.
    void UpdateClaimedPickups(float timestamp);
    void Update(float timestamp) { UpdateClaimedPickups(timestamp); }
    void Reset();

    // u16 version; the handed-out values as a byte list; u16 claim count and,
    // when there are claims, their times as a timestamps block, then per claim
    // the index byte and the duration (f32). Values outside 0..255 cannot be
    // written.
    void Write(ReplayWriter& bin) const;
    void Read(ReplayReader& bin);
};

} // namespace korvan
