/*
 * Keeps script object entries in a vector in insertion order, with a hash index from key to vector
 * position. Lookups go through the index to the vector. Each change must leave index[key] equal to
 * the key's position in `entries`.
 */
#include "script/ObjectMap.h"

namespace korvan::script {

bool ObjectMap::Has(const std::u16string& key) const
{
    return index.find(key) != index.end();
}

Var ObjectMap::Get(const std::u16string& key) const
{
    const Var* found = Find(key);
    return found != nullptr ? *found : Var();
}

// The pointer refers into `entries`, so it stays good only until an entry is added or removed.
const Var* ObjectMap::Find(const std::u16string& key) const
{
    const auto it = index.find(key);
    return it != index.end() ? &entries[it->second].second : nullptr;
}

void ObjectMap::Set(const std::u16string& key, Var value)
{
    const auto it = index.find(key);
    if (it != index.end()) {
        entries[it->second].second = std::move(value);
        return;
    }
    // The size before the append is the position the new entry gets, so this must precede
    // emplace_back.
    index.emplace(key, entries.size());
    entries.emplace_back(key, std::move(value));
}

bool ObjectMap::Add(const std::u16string& key, Var value)
{
    if (Has(key)) {
        return false;
    }
    index.emplace(key, entries.size());
    entries.emplace_back(key, std::move(value));
    return true;
}

void ObjectMap::Remove(const std::u16string& key)
{
    const auto it = index.find(key);
    if (it == index.end()) {
        return;
    }
    const size_t removed = it->second;
    index.erase(it);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(removed));
    // Entries behind the gap moved down by one. With a, b, c, removing b changes c from 2 to 1.
    for (size_t i = removed; i < entries.size(); ++i) {
        index[entries[i].first] = i;
    }
}

void ObjectMap::MoveValuesTo(std::vector<Var>& out)
{
    for (auto& entry : entries) {
        out.push_back(std::move(entry.second));
    }
    entries.clear();
    index.clear();
}

std::vector<std::u16string> ObjectMap::Keys() const
{
    std::vector<std::u16string> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) {
        keys.push_back(entry.first);
    }
    return keys;
}

} // namespace korvan::script
