#pragma once

#include "script/Var.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvan::script {

// The map behind a script object. Keys enumerate in insertion order; removing a
// key keeps the order of the others.
class ObjectMap {
public:
    using Entry = std::pair<std::u16string, Var>;

    size_t Size() const { return entries.size(); }
    bool Has(const std::u16string& key) const;
    // The value of `key`, or null when it is absent.
    Var Get(const std::u16string& key) const;
    const Var* Find(const std::u16string& key) const;
    // Adds the entry at the end, or replaces the value of an existing key.
    void Set(const std::u16string& key, Var value);
    // Adds a new entry; returns false (and changes nothing) when the key exists.
    bool Add(const std::u16string& key, Var value);
    // Removes the key when present.
    void Remove(const std::u16string& key);
    std::vector<std::u16string> Keys() const;
    // Moves every value onto the end of `out` and leaves the map empty.
    void MoveValuesTo(std::vector<Var>& out);

    const std::vector<Entry>& Entries() const { return entries; }

private:
    std::vector<Entry> entries;
    std::unordered_map<std::u16string, size_t> index;
};

} // namespace korvan::script
