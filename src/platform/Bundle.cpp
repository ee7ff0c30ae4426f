/*
 * Stores intent extras in a map of typed variants. The typed getters check which type is held and
 * never convert: an int32_t 3 read through getFloat gives 0.0f.
 */
#include "platform/Bundle.h"

namespace platform::android::os {

bool Bundle::containsKey(std::string_view key) const
{
    return values_.find(key) != values_.end();
}

// The pointer leads into the map itself. It survives adding other keys, but dangles once its key
// is removed, and a later put to the same key changes the value behind it.
const Bundle::Value* Bundle::get(std::string_view key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int32_t Bundle::getInt(std::string_view key) const
{
    const Value* v = get(key);
    return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : 0;
}

float Bundle::getFloat(std::string_view key) const
{
    const Value* v = get(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : 0.0f;
}

std::string Bundle::getString(std::string_view key) const
{
    const Value* v = get(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

std::vector<std::string> Bundle::getStringArrayList(std::string_view key) const
{
    const Value* v = get(key);
    return v && std::holds_alternative<std::vector<std::string>>(*v) ? std::get<std::vector<std::string>>(*v)
                                                                     : std::vector<std::string>{};
}

int32_t Bundle::getResponseCode() const
{
    return getInt("RESPONSE_CODE");
}

void Bundle::putInt(std::string_view key, int32_t value)
{
    // Replaces an existing value whatever its type, so after putString and then putInt on one key,
    // getString gives an empty text.
    values_.insert_or_assign(std::string(key), Value(value));
}

void Bundle::putFloat(std::string_view key, float value)
{
    values_.insert_or_assign(std::string(key), Value(value));
}

void Bundle::putString(std::string_view key, std::string_view value)
{
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void Bundle::putStringArrayList(std::string_view key, const std::vector<std::string>& texts)
{
    values_.insert_or_assign(std::string(key), Value(texts));
}

void Bundle::remove(std::string_view key)
{
    // The map's std::less<> lets find take the string_view without building a string. An absent
    // key leaves the bundle unchanged.
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
}

} // namespace platform::android::os
