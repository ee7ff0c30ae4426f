/*
 * Fills a powerup's durations, icon and colours from its JSON entry and works out the values the
 * game derives from them. Read lets the base class read its part first, then takes the powerup's
 * own fields. The duration follows from the upgrade level, and the texts are translation lookups.
 */
#include "world/PowerupData.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/GameData.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

engine::Color ParseColour(const std::string& text)
{
    engine::Color c;
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Eight digits carry alpha last; with six, alpha is 1. "#FF8000" gives r = 255/255 = 1, g =
    // 128/255 = 0.502 and b = 0.
    if (digits.size() != 6 && digits.size() != 8)
        throw DataSetError("powerup colour \"" + text + "\" is not #RRGGBB");
    // strtoul would quietly stop at a bad digit, so every character is checked before the
    // conversion.
    for (char ch : digits)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            throw DataSetError("powerup colour \"" + text + "\" is not #RRGGBB");
    auto byte = [&](size_t i) { return static_cast<float>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
    c.r = byte(0);
    c.g = byte(2);
    c.b = byte(4);
    c.a = digits.size() == 8 ? byte(6) : 1.0f;
    return c;
}

} // namespace

float PowerupData::DurationAt(int level) const
{
    // With durations of 5 and 15, level 3 gives t = 2/5 = 0.4 and 5 + 10 * 0.4 = 9 seconds.
    const float t = std::clamp(static_cast<float>(level - 1) / 5.0f, 0.0f, 1.0f);
    return minDuration + (maxDuration - minDuration) * t;
}

int PowerupData::level() const
{
    return index >= 0 ? GameData::GetPowerupLevel(index) : 1;
}

std::string PowerupData::labelText() const
{
    return Translation::Get("powerup." + ID);
}

std::string PowerupData::description() const
{
    return Translation::Get("powerup." + ID + ".desc");
}

std::string PowerupData::upgradeInfo() const
{
    return Translation::Get("boosts.durationmsg");
}

void PowerupData::Read(const nlohmann::ordered_json& entry)
{
    DataSetItem::Read(entry);
    ReadField(entry, "minDuration", minDuration);
    ReadField(entry, "maxDuration", maxDuration);
    ReadField(entry, "icon", icon);
    if (auto it = entry.find("colors"); it != entry.end()) {
        if (!it->is_array())
            throw DataSetError("powerup \"" + ID + "\": colors is not an array");
        // A list in the entry replaces the colours held so far; without the key they stay as they
        // are.
        colors.clear();
        for (const auto& c : *it) {
            if (!c.is_string())
                throw DataSetError("powerup \"" + ID + "\": a colour is not text");
            colors.push_back(ParseColour(c.get<std::string>()));
        }
    }
}

} // namespace korvan
