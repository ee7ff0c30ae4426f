/*
 * Fills a data set entry from its JSON object and rejects values of the wrong kind. Read checks
 * the object and its ID first, then hands each optional field to the ReadField overload that
 * matches the member's type. Those overloads look the key up with Find and report a mismatch
 * through Bad, which throws, so the member is assigned only after its value has passed.
 */
#include "core/DataSetItem.h"

#include <cmath>
#include <limits>

namespace korvan {

namespace {

const nlohmann::ordered_json* Find(const nlohmann::ordered_json& entry, std::string_view key)
{
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}

[[noreturn]] void Bad(std::string_view key, const char* expected, const nlohmann::ordered_json& value)
{
    // The offending value is dumped into the message, so the author can find it in the data.
    throw DataSetError("field \"" + std::string(key) + "\": expected " + expected + ", got " + value.dump());
}

} // namespace

void DataSetItem::Read(const nlohmann::ordered_json& entry)
{
    if (!entry.is_object())
        throw DataSetError("an entry must be a JSON object, got " + entry.dump());
    const auto* id = Find(entry, "ID");
    if (!id || !id->is_string())
        throw DataSetError("an entry needs a text \"ID\"");
    ID = id->get<std::string>();
    ReadField(entry, "active", active);
    ReadField(entry, "label", label);
}

void DataSetItem::ReadField(const nlohmann::ordered_json& entry, std::string_view key, std::string& out)
{
    if (const auto* v = Find(entry, key)) {
        if (!v->is_string())
            Bad(key, "a text", *v);
        out = v->get<std::string>();
    }
}

void DataSetItem::ReadField(const nlohmann::ordered_json& entry, std::string_view key, bool& out)
{
    if (const auto* v = Find(entry, key)) {
        if (!v->is_boolean())
            Bad(key, "true or false", *v);
        out = v->get<bool>();
    }
}

void DataSetItem::ReadField(const nlohmann::ordered_json& entry, std::string_view key, int32_t& out)
{
    if (const auto* v = Find(entry, key)) {
        // The unsigned case must come first, because is_number_integer is also true for unsigned
        // values. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range
        // check.
        if (v->is_number_unsigned()) {
            auto u = v->get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                Bad(key, "a 32-bit whole number", *v);
            out = static_cast<int32_t>(u);
        } else if (v->is_number_integer()) {
            auto i = v->get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                Bad(key, "a 32-bit whole number", *v);
            out = static_cast<int32_t>(i);
        } else {
            Bad(key, "a whole number", *v);
        }
    }
}

void DataSetItem::ReadField(const nlohmann::ordered_json& entry, std::string_view key, float& out)
{
    if (const auto* v = Find(entry, key)) {
        if (!v->is_number())
            Bad(key, "a number", *v);
        double d = v->get<double>();
        if (!std::isfinite(d))
            Bad(key, "a finite number", *v);
        out = static_cast<float>(d);
    }
}

} // namespace korvan
