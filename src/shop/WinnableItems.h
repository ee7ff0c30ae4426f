#pragma once

#include <vector>

#include "core/InstancedDataSet.h"

namespace korvan {

// The prize pool of an item set: its active entries in set order that are
// winnable and not owned yet; when the player owns all of them, every
// winnable active entry, so that a player who owns everything still wins
// something.
template <class T, class Owned>
std::vector<const T*> WinnableItems(const InstancedDataSet<T>& set, Owned owned)
{
    std::vector<const T*> winnable;
    for (const T* entry : set.GetValues(true))
        if (entry->winnable)
            winnable.push_back(entry);
    std::vector<const T*> notOwned;
    for (const T* entry : winnable)
        if (!owned(*entry))
            notOwned.push_back(entry);
    return notOwned.empty() ? winnable : notOwned;
}

} // namespace korvan
