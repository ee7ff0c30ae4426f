#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvan {

// The game's settings asset, read at start-up from ResourceRoot/GameSettings:
//   {"worldBuilderSeed": -1}
// A seed above 0 fixes the course builder's seed.
struct GameSettingsData {
    int32_t worldBuilderSeed = -1;

    // Fields missing keep their defaults; nullopt (reason in *error) when
    // the document is not an object or a field has the wrong type.
    static std::optional<GameSettingsData> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
};

} // namespace korvan
