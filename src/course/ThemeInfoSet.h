#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "course/ThemeInfo.h"

namespace korvan {

// Every theme of the game, in KorvanThemeInfo::KorvanTheme order: the data
// asset ResourceRoot + "/ThemeSet". Main thread only.
//
// Asset format (JSON):
//   {"data": ["Themes/SanFrancisco", {...inline theme...}, ...]}
// An element is either a theme asset's path below the resource root or the
// theme's fields inline. A theme's "type" is "KorvanThemeInfo" (the default)
// or "ThemeInfo".
class ThemeInfoSet {
public:
    static constexpr const char* RESOURCE_NAME = "ThemeSet";

    std::vector<std::unique_ptr<ThemeInfo>> data;

    // The theme set, loaded on first use and kept; nullptr while the asset is
    // missing or bad (the reason is logged; the next use tries again).
    static ThemeInfoSet* instance();
    // Drops the kept set (as when the asset is destroyed); the next use loads
    // it again. The current theme points into the set, so it is forgotten too.
    static void ClearInstance();
    // Replaces the kept set (tests, tools).
    static void SetInstance(std::unique_ptr<ThemeInfoSet> set);

    // A set from a document; `source` names it in errors. Theme paths are
    // resolved below resourceRoot.
    static std::unique_ptr<ThemeInfoSet> FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                                  std::string_view resourceRoot, std::string* error = nullptr);
    // A theme of the type its "type" field names.
    static std::unique_ptr<ThemeInfo> ThemeFromJson(const nlohmann::ordered_json& document, std::string_view source,
                                                    std::string* error = nullptr);

    int Count() const { return static_cast<int>(data.size()); }
};

} // namespace korvan
