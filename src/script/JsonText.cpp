/*
 * Converts between script Vars and JSON text by way of an nlohmann ordered_json tree. Write builds
 * the tree recursively from the Var and dumps it; Read checks the bracket depth, parses the text
 * and builds new Vars from the tree. Strings pass through UTF-8 on the way, since scripts hold
 * UTF-16 and the library works on UTF-8. Both directions limit nesting, which bounds the
 * recursion.
 */
#include "script/JsonText.h"

#include "script/NumberText.h"
#include "script/ObjectMap.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace korvan::script {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void DepthError()
{
    throw ScriptError("JSON nesting deeper than " + std::to_string(JsonText::MAX_DEPTH)
        + " levels (or a container that contains itself).");
}

// The depth counts the containers around this value. The outermost one has depth 0, so 512 nested
// containers pass and the next, at depth 512, is refused.
Json ToJson(const Var& value, int depth)
{
    switch (value.GetKind()) {
    case Var::Kind::Null: return Json(nullptr);
    case Var::Kind::Bool: return Json(value.AsBool());
    case Var::Kind::Int: return Json(static_cast<int64_t>(value.AsInt()));
    case Var::Kind::Long: return Json(value.AsLong());
    // Going through the shortest decimal text makes the float 0.1 appear as 0.1 and not as
    // 0.10000000149011612.
    case Var::Kind::Float: return Json(NumberText::FloatToDecimalDouble(value.AsFloat()));
    case Var::Kind::Double: return Json(value.AsDouble());
    case Var::Kind::String: return Json(Unicode::ToUtf8(*value.AsString()));
    case Var::Kind::Object: {
        if (depth >= JsonText::MAX_DEPTH) {
            DepthError();
        }
        Json out = Json::object();
        for (const auto& [key, item] : value.AsObject()->Entries()) {
            out[Unicode::ToUtf8(key)] = ToJson(item, depth + 1);
        }
        return out;
    }
    case Var::Kind::Array: {
        if (depth >= JsonText::MAX_DEPTH) {
            DepthError();
        }
        Json out = Json::array();
        for (const auto& item : *value.AsArray()) {
            out.push_back(ToJson(item, depth + 1));
        }
        return out;
    }
    }
    return Json(nullptr);
}

Var FromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::null: return Var();
    case Json::value_t::boolean: return Var(json.get<bool>());
    case Json::value_t::number_integer: return Var::FromLong(json.get<int64_t>());
    // The parser gives integers without a minus sign this type. 9223372036854775807 stays an
    // integer, while 9223372036854775808 becomes a double.
    case Json::value_t::number_unsigned: {
        const auto number = json.get<uint64_t>();
        if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Var::FromLong(static_cast<int64_t>(number));
        }
        return Var::FromDouble(static_cast<double>(number));
    }
    case Json::value_t::number_float: return Var::FromDouble(json.get<double>());
    case Json::value_t::string: return Var(MakeString(Unicode::ToUtf16(json.get_ref<const std::string&>())));
    case Json::value_t::object: {
        auto object = std::make_shared<ObjectMap>();
        for (const auto& [key, item] : json.items()) {
            object->Set(Unicode::ToUtf16(key), FromJson(item));
        }
        return Var(object);
    }
    case Json::value_t::array: {
        auto array = std::make_shared<std::vector<Var>>();
        array->reserve(json.size());
        for (const auto& item : json) {
            array->push_back(FromJson(item));
        }
        return Var(array);
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return Var();
}

// The deepest nesting of brackets outside strings, so that deep documents are
// refused before they are read.
int NestingDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and the brackets behind it stay uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > deepest) {
                deepest = depth;
            }
        } else if (c == ']' || c == '}') {
            // Brackets are not matched by kind and the count may fall below zero; the parser
            // rejects such text later.
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::u16string JsonText::Write(const Var& value)
{
    const Json json = ToJson(value, 0);
    // An indent of -1 gives compact text, non-ASCII characters are kept unescaped, and invalid
    // UTF-8 is replaced instead of raising a library exception.
    return Unicode::ToUtf16(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Var JsonText::Read(const std::u16string& text)
{
    const std::string utf8 = Unicode::ToUtf8(text);
    if (NestingDepth(utf8) > MAX_DEPTH) {
        DepthError();
    }
    const Json json = Json::parse(utf8, nullptr, false);
    // With exceptions turned off, a parse error comes back as a discarded value, which FromJson
    // would turn into a null Var.
    if (json.is_discarded()) {
        throw ScriptError("JsonParse: the text is not valid JSON.");
    }
    return FromJson(json);
}

} // namespace korvan::script
