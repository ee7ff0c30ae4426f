/*
 * Builds a speed override from a JSON object, requiring all three numbers. The first fault ends
 * the parse with null and, when reason is given, a message; on success reason is left untouched.
 */
#include "course/MovementOverrideConfigData.h"

namespace korvan {

std::shared_ptr<MovementOverrideConfigData> MovementOverrideConfigData::FromJson(const nlohmann::ordered_json& json,
                                                                                 std::string* reason)
{
    auto fail = [reason](const std::string& why) -> std::shared_ptr<MovementOverrideConfigData> {
        if (reason)
            *reason = why;
        return nullptr;
    };
    if (!json.is_object())
        return fail("a movement override must be a JSON object");
    auto data = std::make_shared<MovementOverrideConfigData>();
    // Pairs each key with the float it fills, so one loop checks and reads them all.
    const std::pair<const char*, float*> fields[] = {
        {"groundSpeed", &data->groundSpeed},
        {"maxOverSpeed", &data->maxOverSpeed},
        {"overspeedSlope", &data->overspeedSlope},
    };
    for (const auto& [key, out] : fields) {
        auto it = json.find(key);
        // The end test must come first, as the iterator cannot be dereferenced for an absent key.
        // Integers pass too: 17 is read as 17.0.
        if (it == json.end() || !it->is_number())
            return fail(std::string("\"") + key + "\" must be a number");
        *out = it->get<float>();
    }
    return data;
}

} // namespace korvan
