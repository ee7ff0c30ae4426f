/*
 * Checks a season asset's JSON and creates the matching object; building the season is left to a
 * later BuildSeason call.
 */
#include "course/SeasonsObjectBase.h"

namespace korvan {

std::unique_ptr<SeasonsObjectBase> SeasonsObjectBase::FromJson(const nlohmann::ordered_json& document,
                                                               std::string_view source, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<SeasonsObjectBase> {
        // The error pointer is optional; the null result alone signals failure.
        if (error)
            *error = "season asset \"" + std::string(source) + "\": " + why;
        return nullptr;
    };
    if (!document.is_object())
        return fail("not an object");
    // Stays in force when the document has no "type", so an empty object {} is accepted.
    std::string type = "SeasonsObjectBase";
    if (auto it = document.find("type"); it != document.end()) {
        if (!it->is_string())
            return fail("\"type\" is not a text");
        type = it->get<std::string>();
    }
    if (type != "SeasonsObjectBase")
        return fail("unknown type \"" + type + "\"");
    return std::make_unique<SeasonsObjectBase>();
}

} // namespace korvan
