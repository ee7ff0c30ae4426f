/*
 * Converts dynamic script values from one kind to another and frees nested containers without deep
 * recursion. Each conversion switches on the kind and reads the variant through the matching
 * accessor. Text goes to NumberText or is compared with the words for true and false, and what
 * cannot become a bool or number ends in a ScriptError. The text, object and array conversions use
 * a placeholder text or a new empty container instead.
 */
#include "script/Var.h"

#include "script/NumberText.h"
#include "script/ObjectMap.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <cmath>
#include <limits>
#include <new>

namespace korvan::script {

namespace {

// Only `text` is folded, and only A to Z, so `word` must be given in lower case: "TRUE" matches
// u"true", but nothing matches a word written u"True".
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

// Being [[noreturn]], it lets the switch cases below end in this call without a break or return
// and not fall into the next case.
[[noreturn]] void ContainerError(const char* container, const char* target)
{
    throw ScriptError(std::string("Cannot convert ") + container + " to " + target + ".");
}

[[noreturn]] void TextError(const String& text, const char* target)
{
    throw ScriptError("Cannot convert the text '" + Unicode::ToUtf8(*text) + "' to " + target + ".");
}

// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundToInt(double value)
{
    // NaN has to be caught first: it compares false with both bounds below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value)) {
        throw ScriptError("Cannot convert NaN to Int.");
    }
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The check is on the rounded number, and a double holds both bounds exactly: 2147483647.4
    // rounds to 2147483647 and passes, while 2147483647.5 rounds to 2147483648 and throws.
    if (rounded < static_cast<double>(std::numeric_limits<int32_t>::min())
        || rounded > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        throw ScriptError("The number " + Unicode::ToUtf8(NumberText::FormatDouble(value))
            + " is out of range for Int.");
    }
    return static_cast<int32_t>(rounded);
}

// True when `value` holds the last reference to a container that is not empty.
bool HoldsLastNonEmptyContainer(const Var& value)
{
    switch (value.GetKind()) {
    case Var::Kind::Array: {
        const Array& items = value.AsArray();
        // The count is tested before the dereference for a reason: a moved-from var keeps its kind
        // but holds a null pointer, whose use count is 0.
        return items.use_count() == 1 && !items->empty();
    }
    case Var::Kind::Object: {
        const Object& map = value.AsObject();
        return map.use_count() == 1 && map->Size() != 0;
    }
    default:
        return false;
    }
}

// Moves the elements of the container `value` holds onto `pending`.
void MoveElements(const Var& value, std::vector<Var>& pending)
{
    // Whatever is not an array is taken for an object, so call this only after
    // HoldsLastNonEmptyContainer() returned true.
    if (value.GetKind() == Var::Kind::Array) {
        std::vector<Var>& items = *value.AsArray();
        for (Var& item : items) {
            pending.push_back(std::move(item));
        }
        // The elements left here are moved-from. Clearing them leaves an empty array, so its own
        // release has nothing nested to free.
        items.clear();
    } else {
        value.AsObject()->MoveValuesTo(pending);
    }
}

} // namespace

Var::~Var()
{
    // With other holders left, or nothing inside, the ordinary member release is enough.
    if (!HoldsLastNonEmptyContainer(*this)) {
        return;
    }
    std::vector<Var> pending;
    // A destructor is noexcept by default, so a bad_alloc leaving it would end the program.
    try {
        MoveElements(*this, pending);
        while (!pending.empty()) {
            // Moved, not copied: a copy would raise the use count to 2 and the check below would
            // fail. For [[[1]]] the middle array is taken first, then the inner one, then 1, with
            // the destructor nesting no deeper for more levels.
            Var next = std::move(pending.back());
            pending.pop_back();
            if (HoldsLastNonEmptyContainer(next)) {
                MoveElements(next, pending);
            }
            // `next` now holds an empty container (or none) and frees nothing nested.
        }
    } catch (const std::bad_alloc&) {
        // No memory for the work list: what is left is freed the ordinary way.
    }
}

Var::Var(String value)
{
    // A null pointer leaves the variant at null, so a var built here with kind String can be
    // dereferenced without a check. The object and array constructors keep the same rule.
    if (value) {
        this->value = std::move(value);
    }
}

Var::Var(Object value)
{
    if (value) {
        this->value = std::move(value);
    }
}

Var::Var(Array value)
{
    if (value) {
        this->value = std::move(value);
    }
}

Var Var::FromLong(int64_t number)
{
    Var out;
    // An int64_t selects the alternative at index 7, which GetKind() casts to Kind::Long; the
    // order of Kind and of the variant's types must stay the same.
    out.value = number;
    return out;
}

Var Var::FromDouble(double number)
{
    Var out;
    out.value = number;
    return out;
}

bool Var::ToBool() const
{
    switch (GetKind()) {
    case Kind::Null: return false;
    case Kind::Bool: return AsBool();
    case Kind::Int: return AsInt() != 0;
    case Kind::Float: return AsFloat() != 0.0f;
    case Kind::Long: return AsLong() != 0;
    // NaN is unequal to zero and therefore counts as true, here and for Float.
    case Kind::Double: return AsDouble() != 0.0;
    case Kind::String: {
        // Only the two words are accepted, in any case; text such as "1" raises the error.
        const std::u16string_view trimmed = Unicode::Trim(*AsString());
        if (EqualsIgnoringCase(trimmed, u"true")) {
            return true;
        }
        if (EqualsIgnoringCase(trimmed, u"false")) {
            return false;
        }
        TextError(AsString(), "Bool");
    }
    case Kind::Object: ContainerError("an object", "Bool");
    case Kind::Array: ContainerError("an array", "Bool");
    }
    return false;
}

int32_t Var::ToInt() const
{
    switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Bool: return AsBool() ? 1 : 0;
    case Kind::Int: return AsInt();
    case Kind::Float: return RoundToInt(AsFloat());
    case Kind::Double: return RoundToInt(AsDouble());
    case Kind::Long: {
        const int64_t number = AsLong();
        // Compared as 64-bit numbers before the cast, so that a large value throws instead of
        // losing its upper bits.
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
            throw ScriptError("The number " + std::to_string(number) + " is out of range for Int.");
        }
        return static_cast<int32_t>(number);
    }
    case Kind::String: {
        int32_t number = 0;
        if (!NumberText::ParseInt(*AsString(), number)) {
            TextError(AsString(), "Int");
        }
        return number;
    }
    case Kind::Object: ContainerError("an object", "Int");
    case Kind::Array: ContainerError("an array", "Int");
    }
    return 0;
}

float Var::ToFloat() const
{
    switch (GetKind()) {
    case Kind::Null: return 0.0f;
    case Kind::Bool: return AsBool() ? 1.0f : 0.0f;
    // A float has 24 significant bits, so large integers lose precision: 16777217 becomes
    // 16777216.
    case Kind::Int: return static_cast<float>(AsInt());
    case Kind::Float: return AsFloat();
    case Kind::Long: return static_cast<float>(AsLong());
    case Kind::Double: return static_cast<float>(AsDouble());
    case Kind::String: {
        float number = 0.0f;
        if (!NumberText::ParseFloat(*AsString(), number)) {
            TextError(AsString(), "Float");
        }
        return number;
    }
    case Kind::Object: ContainerError("an object", "Float");
    case Kind::Array: ContainerError("an array", "Float");
    }
    return 0.0f;
}

std::u16string Var::ToText() const
{
    switch (GetKind()) {
    case Kind::Null: return std::u16string();
    case Kind::Bool: return AsBool() ? u"True" : u"False";
    case Kind::Int: return NumberText::FormatInt(AsInt());
    case Kind::Long: return NumberText::FormatInt(AsLong());
    case Kind::Float: return NumberText::FormatFloat(AsFloat());
    case Kind::Double: return NumberText::FormatDouble(AsDouble());
    case Kind::String: return *AsString();
    case Kind::Object: return u"[object]";
    case Kind::Array: return u"[array]";
    }
    return std::u16string();
}

String Var::ToString() const
{
    // A held string is returned by sharing its pointer. Other kinds get a newly made string, so a
    // null var gives an empty string and not a null one.
    if (GetKind() == Kind::String) {
        return AsString();
    }
    return MakeString(ToText());
}

Object Var::ToObject() const
{
    // The held map itself is shared, so changes made through the result show in this var. Changes
    // to the new map made for other kinds do not.
    if (GetKind() == Kind::Object) {
        return AsObject();
    }
    return std::make_shared<ObjectMap>();
}

Array Var::ToArray() const
{
    if (GetKind() == Kind::Array) {
        return AsArray();
    }
    return std::make_shared<std::vector<Var>>();
}

} // namespace korvan::script
