#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DataSetItem.h"

namespace korvan {

namespace datasets {

// The resource path of a packaged data set: ResourceRoot + "/Datasets/" + name.
// Empty while there is no resource root or the path is refused.
std::string ResourcePath(std::string_view folderName);
// The document of a packaged data set; nullopt when it is missing (error
// left empty) or is not JSON (the reason in *error).
std::optional<nlohmann::ordered_json> LoadDocument(std::string_view folderName, std::string* error);
// The entry array of a document ({"values": [...]}); throws DataSetError.
const nlohmann::ordered_json& EntriesOf(const nlohmann::ordered_json& document);
// Reports a data set that could not be read (engine log).
void ReportBad(std::string_view reason);

// The shared copy of a game set, one per set type.
template <class Set>
std::unique_ptr<Set>& InstanceSlot()
{
    static std::unique_ptr<Set> slot;
    return slot;
}

} // namespace datasets

// The generic item catalogue asset (costumes, decks, trucks, graphics,
// special boards, powerups): the entries in authored order, an ID-to-index
// map built when the asset is loaded, and lookups by index and by ID.
//
// An entry's index is its position in the set; the player data keeps unlock
// and purchase bits by that index, so entries are only ever appended.
//
// Packaged as JSON under ResourceRoot + "/Datasets/":
//
//   {"values": [{"ID": "repel", "active": true, "label": "...", ...}, ...]}
//
// A game set derives from InstancedDataSet<Entry>, names itself with a
// SET_NAME constant and reaches its shared copy through Instance<Set>():
//
//   class PowerupDataSet : public InstancedDataSet<Powerup::Data> {
//   public:
//       static constexpr const char* SET_NAME = "Powerups";
//       static PowerupDataSet* instance() { return Instance<PowerupDataSet>(); }
//   };
//
// Main thread only; the entries are read-only once loaded.
template <class T>
class InstancedDataSet {
    static_assert(std::is_base_of_v<DataSetItem, T>, "data set entries derive from DataSetItem");
    static_assert(std::is_default_constructible_v<T>, "data set entries are read into default entries");

public:
    using Item = T;

    InstancedDataSet() = default;
    virtual ~InstancedDataSet() = default;
    InstancedDataSet(const InstancedDataSet&) = delete;
    InstancedDataSet& operator=(const InstancedDataSet&) = delete;

    // Loads the packaged set at ResourceRoot + "/Datasets/" + folderName as
    // a Set (this type or a subclass). nullptr when there is none; a set
    // that cannot be read gives nullptr too, with the reason in *error and
    // in the engine log.
    template <class Set = InstancedDataSet>
    static std::unique_ptr<Set> LoadInstance(std::string_view folderName, std::string* error = nullptr)
    {
        static_assert(std::is_base_of_v<InstancedDataSet, Set>, "Set must be a data set of these entries");
        std::string reason;
        auto document = datasets::LoadDocument(folderName, &reason);
        if (!document) {
            if (!reason.empty())
                datasets::ReportBad(reason);
            if (error)
                *error = reason.empty() ? "no data set \"" + std::string(folderName) + "\"" : reason;
            return nullptr;
        }
        return FromJson<Set>(*document, folderName, error);
    }

    // Builds a set from a document; nullptr (reason in *error and in the
    // engine log) when an entry cannot be read.
    template <class Set = InstancedDataSet>
    static std::unique_ptr<Set> FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                         std::string* error = nullptr)
    {
        static_assert(std::is_base_of_v<InstancedDataSet, Set>, "Set must be a data set of these entries");
        std::vector<T> entries;
        try {
            const auto& array = datasets::EntriesOf(document);
            entries.reserve(array.size());
            for (size_t i = 0; i < array.size(); ++i) {
                T entry{};
                try {
                    entry.Read(array[i]);
                } catch (const DataSetError& e) {
                    throw DataSetError("entry " + std::to_string(i) + ": " + e.what());
                } catch (const nlohmann::json::exception& e) {
                    throw DataSetError("entry " + std::to_string(i) + ": " + e.what());
                }
                entries.push_back(std::move(entry));
            }
        } catch (const DataSetError& e) {
            std::string reason = "data set \"" + std::string(source) + "\": " + e.what();
            datasets::ReportBad(reason);
            if (error)
                *error = std::move(reason);
            return nullptr;
        }
        auto set = std::make_unique<Set>();
        InstancedDataSet& base = *set;
        base.data = std::move(entries);
        base.Loaded();
        return set;
    }

    // The shared copy of a game set, loaded from Set::SET_NAME on first
    // access and kept; while none could be loaded, every access tries again.
    template <class Set>
    static Set* Instance()
    {
        auto& slot = datasets::InstanceSlot<Set>();
        if (!slot)
            slot = LoadInstance<Set>(Set::SET_NAME);
        return slot.get();
    }
    // Drops the shared copy (the next access loads again).
    template <class Set>
    static void ResetInstance()
    {
        datasets::InstanceSlot<Set>().reset();
    }
    // Installs a shared copy (tests, tools).
    template <class Set>
    static void SetInstance(std::unique_ptr<Set> set)
    {
        datasets::InstanceSlot<Set>() = std::move(set);
    }

    int32_t Length() const { return static_cast<int32_t>(data.size()); }

    // The entry at that index; nullptr outside the set.
    const T* GetData(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < data.size() ? &data[static_cast<size_t>(index)] : nullptr;
    }
    // The entry with that ID; nullptr for an ID not in the set.
    const T* GetData(std::string_view ID) const { return GetData(GetIndex(ID)); }

    // The index of that ID (the last entry carrying it), or -1.
    int32_t GetIndex(std::string_view ID) const
    {
        if (!indexLookup)
            return -1;
        auto it = indexLookup->positions.find(ID);
        return it == indexLookup->positions.end() ? -1 : indexLookup->order[it->second].second;
    }

    // The ID of the entry at that index; empty outside the set.
    std::string GetID(int32_t index) const
    {
        const T* entry = GetData(index);
        return entry ? entry->ID : std::string();
    }

    // One ID per distinct ID, in the order of first occurrence; with
    // activeOnly only those whose entry is active.
    std::vector<std::string> GetIDs(bool activeOnly) const
    {
        std::vector<std::string> ids;
        if (!indexLookup)
            return ids;
        ids.reserve(indexLookup->order.size());
        for (const auto& [id, index] : indexLookup->order)
            if (!activeOnly || data[static_cast<size_t>(index)].active)
                ids.push_back(id);
        return ids;
    }

    // The index of each distinct ID, in the order of the IDs' first
    // occurrence; with activeOnly only those of active entries.
    std::vector<int32_t> GetIndices(bool activeOnly) const
    {
        std::vector<int32_t> indices;
        if (!indexLookup)
            return indices;
        indices.reserve(indexLookup->order.size());
        for (const auto& entry : indexLookup->order)
            if (!activeOnly || data[static_cast<size_t>(entry.second)].active)
                indices.push_back(entry.second);
        return indices;
    }

    // The active entries in entry order. Every caller wants the active ones,
    // so the flag is taken for symmetry with the lists above and not used.
    std::vector<const T*> GetValues(bool activeOnly = true) const
    {
        (void)activeOnly;
        std::vector<const T*> out;
        out.reserve(data.size());
        for (const T& entry : data)
            if (entry.active)
                out.push_back(&entry);
        return out;
    }

    const std::vector<T>& values() const { return data; }
    // Replaces the entries; the map and the entries' indices are built
    // again for them, so lookups never point past the new entries.
    void SetValues(std::vector<T> entries)
    {
        data = std::move(entries);
        indexLookup.reset();
        Loaded();
    }

protected:
    // Runs once the map is built; a set prepares its own lookups here.
    virtual void OnLoaded() {}

private:
    // ID to index, listed in the order of the IDs' first occurrence.
    struct Lookup {
        std::vector<std::pair<std::string, int32_t>> order;
        std::map<std::string, size_t, std::less<>> positions;
    };

    // The load step: only when no map has been built yet.
    void Loaded()
    {
        if (indexLookup)
            return;
        Lookup lookup;
        lookup.order.reserve(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            auto index = static_cast<int32_t>(i);
            auto [it, added] = lookup.positions.try_emplace(data[i].ID, lookup.order.size());
            if (added)
                lookup.order.emplace_back(data[i].ID, index);
            else
                lookup.order[it->second].second = index; // a later entry takes the ID over
            data[i].index = index;
        }
        indexLookup = std::move(lookup);
        OnLoaded();
    }

    std::vector<T> data;
    std::optional<Lookup> indexLookup;
};

} // namespace korvan
