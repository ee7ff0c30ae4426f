/*
 * Turns the parsed settings document into a GameSettingsData, stopping at the first field that
 * does not fit.
 */
#include "flow/GameSettingsData.h"

namespace korvan {

std::optional<GameSettingsData> GameSettingsData::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    auto fail = [error](std::string reason) -> std::optional<GameSettingsData> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    if (!json.is_object())
        return fail("the game settings are not an object");
    GameSettingsData settings;
    // A missing key is no error and leaves the default of -1.
    if (auto it = json.find("worldBuilderSeed"); it != json.end()) {
        if (!it->is_number_integer())
            return fail("worldBuilderSeed is not an integer");
        // Read 64 bits wide so that a value such as 3000000000 is refused instead of wrapping to a
        // negative seed.
        const int64_t seed = it->get<int64_t>();
        if (seed < INT32_MIN || seed > INT32_MAX)
            return fail("worldBuilderSeed is out of range");
        settings.worldBuilderSeed = static_cast<int32_t>(seed);
    }
    return settings;
}

} // namespace korvan
