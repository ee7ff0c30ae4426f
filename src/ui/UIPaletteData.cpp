/*
 * Parses one palette's JSON into ID and colour pairs, and flattens those into the "name.ID" keys
 * the palette manager builds its lookup from. Parsing stops at the first malformed entry, so a
 * palette is taken whole or not at all. RefreshMain makes the manager reload its palettes from the
 * resource folder; colours held in this object are not passed along.
 */
#include "ui/UIPaletteData.h"

#include <nlohmann/json.hpp>

#include "ui/UIPaletteManager.h"

namespace korvan {

bool UIPaletteData::FromJson(const std::string& name, const nlohmann::ordered_json& json, UIPaletteData& out,
                             std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!json.is_object() || !json.contains("colors") || !json["colors"].is_array())
        return fail("a palette needs a \"colors\" array");
    // Filled on the side and moved into out at the end, so a failure leaves the caller's object as
    // it was.
    UIPaletteData data;
    data.name = name;
    for (const auto& entry : json["colors"]) {
        if (!entry.is_object() || !entry.contains("ID") || !entry["ID"].is_string())
            return fail("a palette colour needs a text \"ID\"");
        PaletteColor c;
        c.ID = entry["ID"].get<std::string>();
        // An absent "color" becomes a null value, which fails the array test below and so shares
        // its message.
        const auto& rgba = entry.contains("color") ? entry["color"] : nlohmann::ordered_json();
        if (!rgba.is_array() || rgba.size() != 4)
            return fail("colour " + c.ID + " needs four channels");
        float ch[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!rgba[i].is_number())
                return fail("colour " + c.ID + " has a channel that is not a number");
            ch[i] = rgba[i].get<float>();
        }
        c.color = engine::Color(ch[0], ch[1], ch[2], ch[3]);
        data.colors.push_back(std::move(c));
    }
    out = std::move(data);
    return true;
}

std::vector<std::pair<std::string, engine::Color>> UIPaletteData::GenerateData() const
{
    std::vector<std::pair<std::string, engine::Color>> out;
    out.reserve(colors.size());
    for (const auto& c : colors)
        out.emplace_back(name + "." + c.ID, c.color);
    return out;
}

void UIPaletteData::RefreshMain() const
{
    UIPaletteManager::Refresh();
}

} // namespace korvan
