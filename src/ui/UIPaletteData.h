#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/Color.h"

namespace korvan {

// One named colour palette, a packaged data asset:
// {"colors": [{"ID": "Accent", "color": [r, g, b, a]}, ...]}; the asset's
// name is the palette's name.
class UIPaletteData {
public:
    struct PaletteColor {
        std::string ID;
        engine::Color color{1, 1, 1, 1};
    };

    std::string name;
    std::vector<PaletteColor> colors;

    // Reads a palette asset; false with a reason for a malformed one.
    static bool FromJson(const std::string& name, const nlohmann::ordered_json& json, UIPaletteData& out,
                         std::string* error = nullptr);

    // One (key, colour) pair per colour in order, the key "Palette.ID".
    std::vector<std::pair<std::string, engine::Color>> GenerateData() const;
    void RefreshMain() const;
};

} // namespace korvan
