#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// A set of layers as a 32-bit mask, and the project's layer table: names for
// layers 0..31. Layers 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water" and 5 "UI" are named from the start; the game's table (shipped
// with its scenes and templates) names the rest. Main thread only.
struct LayerMask {
    static constexpr int LAYER_COUNT = 32;

    int value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(int v) : value(v) {}
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < LAYER_COUNT && (static_cast<unsigned>(value) & (1u << layer)) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;

    // The layer of a name, -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // The name of a layer, empty when unnamed or out of range.
    static std::string LayerToName(int layer);
    // The mask of every named layer; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static int GetMask(const Names&... names)
    {
        return GetMask({std::string_view(names)...});
    }

    // Names a layer (an empty name clears it); false for a layer out of range.
    static bool SetLayerName(int layer, std::string name);
    // Replaces the table from JSON: an object mapping layer numbers (as text)
    // to names, or an array of 32 names. False (table unchanged) on bad input,
    // the reason in *error.
    static bool LoadTable(const nlohmann::ordered_json& table, std::string* error = nullptr);
    // Back to the built-in names only.
    static void ResetTable();
};

} // namespace engine
