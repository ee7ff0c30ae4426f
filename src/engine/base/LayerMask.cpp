/*
 * Keeps one process-wide table of 32 layer names and translates between names, layer numbers and
 * bit masks. Lookups and edits go through the same table, which is filled with the built-in names
 * on first use. LoadTable assembles and checks a whole replacement before installing it, so an
 * error part-way leaves the current names in place. Masks hold layer numbers, so one made before a
 * table change keeps its bits even if the names move.
 */
#include "engine/base/LayerMask.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, LayerMask::LAYER_COUNT> MakeDefaults()
{
    std::array<std::string, LayerMask::LAYER_COUNT> t;
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
    return t;
}

// Built on the first call, so it is ready even when used during static initialisation of another
// source file.
std::array<std::string, LayerMask::LAYER_COUNT>& Table()
{
    static std::array<std::string, LayerMask::LAYER_COUNT> table = MakeDefaults();
    return table;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name)
{
    // Unnamed layers are stored as empty strings; without this test an empty name would match the
    // first of them, layer 3 in the default table.
    if (name.empty())
        return -1;
    const auto& t = Table();
    for (int i = 0; i < LAYER_COUNT; ++i) {
        if (t[static_cast<size_t>(i)] == name)
            return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return {};
    return Table()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names)
{
    int mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer >= 0)
            mask |= static_cast<int>(1u << layer);
    }
    return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return false;
    Table()[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

bool LayerMask::LoadTable(const nlohmann::ordered_json& table, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = "layer table: " + why;
        return false;
    };
    // Starts empty, not from the defaults: built-in names that the input omits are gone after
    // loading.
    std::array<std::string, LAYER_COUNT> next{};
    if (table.is_array()) {
        if (table.size() > static_cast<size_t>(LAYER_COUNT))
            return fail("more than 32 layers");
        for (size_t i = 0; i < table.size(); ++i) {
            // A null entry leaves its layer unnamed, as does an array shorter than the table.
            if (table[i].is_null())
                continue;
            if (!table[i].is_string())
                return fail("layer " + std::to_string(i) + " is not a name");
            next[i] = table[i].get<std::string>();
        }
    } else if (table.is_object()) {
        for (const auto& [key, value] : table.items()) {
            size_t used = 0;
            int layer = -1;
            try {
                layer = std::stoi(key, &used);
            } catch (...) {
                used = 0;
            }
            // stoi stops at the first non-digit, so "5x" yields 5 with used 1; comparing with the
            // key length 2 rejects it. A key that throws leaves layer at -1 and is rejected too.
            if (used != key.size() || layer < 0 || layer >= LAYER_COUNT)
                return fail("\"" + key + "\" is not a layer number from 0 to 31");
            if (!value.is_string())
                return fail("layer " + key + " is not a name");
            next[static_cast<size_t>(layer)] = value.get<std::string>();
        }
    } else {
        return fail("expected an object or an array");
    }
    // Names must be unique because NameToLayer can return just one layer. Empty entries are
    // skipped, as many layers may be unnamed.
    for (int i = 0; i < LAYER_COUNT; ++i) {
        const auto& n = next[static_cast<size_t>(i)];
        if (n.empty())
            continue;
        for (int j = i + 1; j < LAYER_COUNT; ++j) {
            if (next[static_cast<size_t>(j)] == n)
                return fail("the name \"" + n + "\" is used by two layers");
        }
    }
    Table() = std::move(next);
    return true;
}

void LayerMask::ResetTable() { Table() = MakeDefaults(); }

} // namespace engine
