/*
 * Reads go straight to the shared statistics map, while writes are handed to MissionsSystem as
 * modifications, which is why Add and Set can be const.
 */
#include "missions/StatsCollection.h"

#include "missions/MissionsSystem.h"

namespace korvan {

int64_t StatsCollection::operator[](std::string_view key) const
{
    int64_t value = 0;
    TryGetValue(key, value);
    return value;
}

bool StatsCollection::TryGetValue(std::string_view key, int64_t& value) const
{
    // Uses find, so asking for an unknown statistic never creates an entry.
    auto it = stats_->find(key);
    if (it == stats_->end()) {
        value = 0;
        return false;
    }
    value = it->second.value_;
    return true;
}

void StatsCollection::Add(std::string_view key, int64_t amount) const
{
    MissionsSystem::AddStatMod(key, MissionsStatOp::Add, amount);
}

void StatsCollection::Set(std::string_view key, int64_t amount) const
{
    MissionsSystem::AddStatMod(key, MissionsStatOp::Set, amount);
}

} // namespace korvan
