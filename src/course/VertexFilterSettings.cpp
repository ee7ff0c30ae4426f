/*
 * Tests a colour against the hue, saturation and value windows and moves it by a multiply and an
 * add per component. Matches and ApplyModifier are separate steps: ApplyModifier doesn't check the
 * windows, so a caller that wants filtering asks Matches first. LoadJson fills the same fields
 * from a filter asset.
 */
#include "course/VertexFilterSettings.h"

#include <cmath>
#include <utility>

namespace korvan {

bool VertexFilterSettings::Matches(float hue, float sat, float val) const
{
    return hue >= hueMin && hue <= hueMax && sat >= satMin && sat <= satMax && val >= valMin && val <= valMax;
}

void VertexFilterSettings::ApplyHSV(float& hue, float& sat, float& val) const
{
    // Subtracting the floor wraps hue into one turn for either sign: 0.9 + 0.3 gives 1.2, stored
    // as 0.2, and 0.1 - 0.3 gives -0.2, stored as 0.8.
    const float h = hue * hueMul + hueAdd;
    hue = h - std::floor(h);
    sat = sat * satMul + satAdd;
    val = val * valMul + valAdd;
}

engine::Color VertexFilterSettings::ApplyModifier(float hue, float sat, float val) const
{
    // The parameters are copies, so ApplyHSV changes them here without touching the caller's
    // values.
    ApplyHSV(hue, sat, val);
    return engine::Color::HSVToRGB(hue, sat, val);
}

bool VertexFilterSettings::LoadJson(const nlohmann::ordered_json& json, std::string* error)
{
    const std::pair<const char*, float VertexFilterSettings::*> fields[] = {
        {"hueMin", &VertexFilterSettings::hueMin}, {"hueMax", &VertexFilterSettings::hueMax},
        {"satMin", &VertexFilterSettings::satMin}, {"satMax", &VertexFilterSettings::satMax},
        {"valMin", &VertexFilterSettings::valMin}, {"valMax", &VertexFilterSettings::valMax},
        {"hueMul", &VertexFilterSettings::hueMul}, {"hueAdd", &VertexFilterSettings::hueAdd},
        {"satMul", &VertexFilterSettings::satMul}, {"satAdd", &VertexFilterSettings::satAdd},
        {"valMul", &VertexFilterSettings::valMul}, {"valAdd", &VertexFilterSettings::valAdd},
    };
    if (!json.is_object()) {
        if (error)
            *error = "a filter asset is an object";
        return false;
    }
    // Fields are read into a copy that replaces this object after the loop, so a failed load
    // leaves it unchanged, and fields absent from the JSON keep their present values.
    VertexFilterSettings read = *this;
    for (const auto& [key, value] : json.items()) {
        if (key == "type" || key == "name")
            continue;
        bool known = false;
        for (const auto& [fieldName, member] : fields) {
            if (key == fieldName) {
                if (!value.is_number()) {
                    if (error)
                        *error = "\"" + key + "\" is not a number";
                    return false;
                }
                read.*member = value.get<float>();
                known = true;
                break;
            }
        }
        if (!known) {
            if (error)
                *error = "unknown field \"" + key + "\"";
            return false;
        }
    }
    *this = read;
    return true;
}

} // namespace korvan
