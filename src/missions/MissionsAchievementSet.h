#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "missions/MissionsAchievement.h"
#include "missions/MissionsDate.h"
#include "missions/MissionsRecurs.h"

namespace korvan {

// A mission set (MissionsSystem::AchievementSet): missions that run between
// starts_ and ends_ (both inclusive) and start over by recurs_.
struct MissionsAchievementSet {
    std::string id_;
    std::string name_;
    engine::UtcDateTime starts_ = MissionsDate::Earliest();
    engine::UtcDateTime ends_ = MissionsDate::Latest();
    MissionsRecurs recurs_ = MissionsRecurs::Never;
    // How many missions are assigned at a time; -1: all are open.
    int32_t activeCount_ = -1;
    std::vector<std::shared_ptr<const MissionsAchievement>> achievements_;

    bool activeLimited() const { return activeCount_ != -1; }
    const MissionsAchievement* FindAchievement(std::string_view id) const
    {
        for (const auto& a : achievements_)
            if (a->id_ == id)
                return a.get();
        return nullptr;
    }
};

} // namespace korvan
