#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

class BinaryReader;
class BinaryWriter;

// A notice whose reward is not paid yet, as the progress file keeps it: a
// completed mission, a reached rank or an owed reward set, from the moment
// the engine raises it until its reward is paid. A notice held when the
// game ends is raised again at the next start, and a payment cut short is
// settled once (see MissionsSystem::PayNotice).
struct MissionsHeldNotice {
    static constexpr uint8_t Version = 1;

    enum class Kind : uint8_t { Mission = 0, Rank = 1, RewardSet = 2 };

    // One reward line: qty of rewardId, for a mission only while the player
    // holds rankId.
    struct Line {
        std::string rankId;
        std::string rewardId;
        int32_t qty = 0;
        bool operator==(const Line&) const = default;
    };

    // What the rewards' receiver should hold once the payment is in (the
    // game's reward counters after adding the payment); untracked when the
    // receiver keeps no such counters.
    struct Receipt {
        bool tracked = false;
        int64_t a = 0;
        int64_t b = 0;
        bool operator==(const Receipt&) const = default;
    };

    int64_t serial = 0;
    Kind kind = Kind::Mission;
    std::string id;
    std::string title;
    std::string desc;
    std::string image;
    // Every reward line; once paying, the lines being paid.
    std::vector<Line> lines;
    // The payment has started: the lines are being paid and `receipt` says
    // how to tell whether they arrived.
    bool paying = false;
    Receipt receipt;

    void Save(BinaryWriter& writer) const;
    // Throws BinaryReader::Error for an unknown version or kind, a count the
    // stream cannot hold, or a short stream.
    static MissionsHeldNotice Load(BinaryReader& reader);

    bool operator==(const MissionsHeldNotice&) const = default;
};

} // namespace korvan
