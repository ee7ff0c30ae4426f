#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvan::script {

class ObjectMap;
class Var;

// A script string: immutable 16-bit code units shared by reference; null when unassigned.
using String = std::shared_ptr<const std::u16string>;
// A script object: a shared, mutable map from string keys to vars.
using Object = std::shared_ptr<ObjectMap>;
// A script array: a shared, mutable list of vars.
using Array = std::shared_ptr<std::vector<Var>>;

inline String MakeString(std::u16string text)
{
    return std::make_shared<const std::u16string>(std::move(text));
}

// A dynamic value: null, a bool, an int, a float, a string, an object or an array; a
// var read from JSON text may also hold a 64-bit integer (Long) or a double.
class Var {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Float, String, Object, Array, Long, Double };

    Var() = default;
    Var(bool value) : value(value) {}
    Var(int32_t value) : value(value) {}
    Var(float value) : value(value) {}
    // A null string, object or array gives a null var.
    Var(String value);
    Var(Object value);
    Var(Array value);
    Var(const char*) = delete;
    Var(const char16_t*) = delete;

    Var(const Var&) = default;
    Var(Var&&) noexcept = default;
    Var& operator=(const Var&) = default;
    Var& operator=(Var&&) noexcept = default;
    // A container that only this var still holds is emptied level by level through
    // a work list, so that freeing a deeply nested structure never runs out of
    // native stack.
    ~Var();

    static Var FromLong(int64_t value);
    static Var FromDouble(double value);

    Kind GetKind() const { return static_cast<Kind>(value.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // The held value of the matching kind; call only after checking GetKind().
    bool AsBool() const { return std::get<bool>(value); }
    int32_t AsInt() const { return std::get<int32_t>(value); }
    float AsFloat() const { return std::get<float>(value); }
    const String& AsString() const { return std::get<String>(value); }
    const Object& AsObject() const { return std::get<Object>(value); }
    const Array& AsArray() const { return std::get<Array>(value); }
    int64_t AsLong() const { return std::get<int64_t>(value); }
    double AsDouble() const { return std::get<double>(value); }

    // The conversions of the V_TO_* opcodes; ToBool, ToInt and ToFloat raise a
    // ScriptError for text that is no bool or number, for numbers out of range and
    // for containers.
    bool ToBool() const;
    int32_t ToInt() const;
    float ToFloat() const;
    std::u16string ToText() const;
    String ToString() const;
    // The held object (array), or a new empty one for anything else.
    Object ToObject() const;
    Array ToArray() const;

private:
    std::variant<std::monostate, bool, int32_t, float, String, Object, Array, int64_t, double> value;
};

} // namespace korvan::script
