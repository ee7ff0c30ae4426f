#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::android::os {

// The extras bundle of an intent: values by key. Desktop stand-in of the
// framework's bundle; the getters answer as the framework's do for a
// missing key or a value of another type (0, 0.0, empty).
class Bundle {
public:
    using Value = std::variant<int32_t, float, std::string, std::vector<std::string>>;

    Bundle() = default;

    bool containsKey(std::string_view key) const;
    // The value of a key, or nullptr.
    const Value* get(std::string_view key) const;
    int32_t getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    std::string getString(std::string_view key) const;
    std::vector<std::string> getStringArrayList(std::string_view key) const;
    // The integer under "RESPONSE_CODE"; 0 when absent or not an integer.
    int32_t getResponseCode() const;

    void putInt(std::string_view key, int32_t value);
    void putFloat(std::string_view key, float value);
    void putString(std::string_view key, std::string_view value);
    void putStringArrayList(std::string_view key, const std::vector<std::string>& texts);
    void remove(std::string_view key);
    size_t size() const { return values_.size(); }

private:
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace platform::android::os
