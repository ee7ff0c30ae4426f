#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvan {

// A bad entry in a packaged data set; the message names the entry and field.
class DataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base of every data set entry (costumes, board parts, powerups...).
//
// An entry is one JSON object in its set's "values" array:
//
//   {"ID": "magnet", "active": true, "label": "Coin magnet", ...fields of the entry type}
//
// "ID" is required; "active" defaults to true and "label" to empty. Keys the
// entry type does not read are left alone, so the base type can read any set.
// `index` is never authored: the set writes it when it is loaded.
class DataSetItem {
public:
    DataSetItem() = default;
    DataSetItem(std::string id, bool active, std::string label = {})
        : ID(std::move(id)), active(active), label(std::move(label))
    {
    }
    virtual ~DataSetItem() = default;
    DataSetItem(const DataSetItem&) = default;
    DataSetItem& operator=(const DataSetItem&) = default;
    DataSetItem(DataSetItem&&) = default;
    DataSetItem& operator=(DataSetItem&&) = default;

    // Unique key of the entry; also its store product identifier.
    std::string ID;
    // The active-only lists keep only active entries.
    bool active = true;
    // Display label.
    std::string label;
    // Position in the set, written when the set is loaded.
    int32_t index = -1;

    // Reads the entry from its JSON object; an entry type with fields of its
    // own overrides this and calls the base first. Throws DataSetError.
    virtual void Read(const nlohmann::ordered_json& entry);

protected:
    // Helpers for entry types: an absent key leaves `out` unchanged, a value
    // of the wrong kind throws DataSetError naming the key.
    static void ReadField(const nlohmann::ordered_json& entry, std::string_view key, std::string& out);
    static void ReadField(const nlohmann::ordered_json& entry, std::string_view key, bool& out);
    static void ReadField(const nlohmann::ordered_json& entry, std::string_view key, int32_t& out);
    static void ReadField(const nlohmann::ordered_json& entry, std::string_view key, float& out);
};

} // namespace korvan
