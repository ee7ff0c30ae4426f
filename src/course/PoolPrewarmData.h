#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvan {

// How many instances of each template a pool held: an authoring aid for
// pool warm-up lists (nothing reads the list at run time).
class PoolPrewarmData {
public:
    struct Entry {
        std::string name;
        int instances = 0;
        bool operator==(const Entry&) const = default;
    };

    // The scene object that carries the pool ("Prop_Pool", "Section_Pool").
    std::string poolName;
    std::vector<Entry> values;

    // Every template of the named pool with more than one instance (parked
    // plus out) replaces values; nothing changes when there is no such pool.
    void ReadPoolState();
    nlohmann::ordered_json ToJson() const;
};

} // namespace korvan
