#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// A reward kind with its title (MissionsSystem::Reward); kept from the
// configuration, not used by the engine.
struct MissionsReward {
    std::string id_;
    std::string title_;

    nlohmann::json ToDictionary() const { return nlohmann::json{{"id", id_}, {"title", title_}}; }
};

} // namespace korvan
