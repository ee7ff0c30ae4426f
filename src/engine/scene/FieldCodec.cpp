/*
 * Holds the non-template half of reading and writing fields as JSON: error wording, object lookup
 * by path, deferred work, and the colour and layer mask parsers. While a template is read, codecs
 * queue references through Defer, and RunDeferred resolves them with ResolvePath once the tree
 * exists. PathOf does the reverse when writing. Bad input is reported by throwing FieldError, to
 * which callers add the location.
 */
#include "engine/scene/FieldCodec.h"

#include <cctype>

#include "engine/scene/GameObject.h"
#include "engine/base/Quaternion.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace detail {

// Describes a value for an error message. Long text is cut to 37 bytes plus three dots, 40 in
// total; arrays give only their length, as in "an array of 3".
std::string JsonKind(const nlohmann::ordered_json& v)
{
    std::string text = v.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    switch (v.type()) {
    case nlohmann::ordered_json::value_t::null: return "null";
    case nlohmann::ordered_json::value_t::object: return "an object";
    case nlohmann::ordered_json::value_t::array: return "an array of " + std::to_string(v.size());
    case nlohmann::ordered_json::value_t::string: return "the text " + text;
    case nlohmann::ordered_json::value_t::boolean: return text;
    default: return "the number " + text;
    }
}

// Takes whole and fractional numbers alike; booleans and numbers written as text are refused.
double ReadNumber(const nlohmann::ordered_json& v)
{
    if (!v.is_number())
        throw FieldError("expected a number, got " + JsonKind(v));
    return v.get<double>();
}

glm::quat EulerDegreesToQuat(const glm::vec3& euler) { return Quaternion::Euler(euler); }

// These small wrappers let the templates in the header reach object members while it only
// forward-declares the classes.
size_t ComponentCountOf(const GameObject& go) { return go.componentCount(); }
Component* ComponentAtOf(const GameObject& go, size_t index) { return go.GetComponentAt(index); }
GameObject* GameObjectOf(Component& c) { return c.gameObject(); }
std::string ComponentTypeNameOf(const Component& c) { return c.type().name(); }

} // namespace detail

GameObject* FieldReadContext::ResolvePath(std::string_view path) const
{
    if (!root_)
        return nullptr;
    if (path.empty() || path == ".")
        return root_;
    Transform* t = root_->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void FieldReadContext::Defer(std::string location, std::function<void()> fixup)
{
    deferred_.emplace_back(std::move(location), std::move(fixup));
}

void FieldReadContext::RunDeferred()
{
    // Takes the list out first, so a fixup that calls Defer does not change the list being walked;
    // its work waits for another RunDeferred.
    auto work = std::move(deferred_);
    deferred_.clear();
    for (auto& [location, fixup] : work) {
        try {
            fixup();
        } catch (const FieldError& e) {
            // The first failure ends the run and the remaining fixups are discarded. Other
            // exception types pass through without the location.
            throw FieldError(location + ": " + e.what());
        }
    }
}

std::optional<std::string> FieldWriteContext::PathOf(const GameObject* object) const
{
    if (!object || !root_)
        return std::nullopt;
    std::string path;
    // Climbs from the object towards the root, putting each name in front: "Head" becomes
    // "Body/Head". The root itself gives an empty path, which ResolvePath maps back to the root.
    // Running out of parents means the object lies outside the tree.
    for (const Transform* t = object->transform(); t; t = t->parent()) {
        if (t == root_->transform())
            return path;
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    }
    return std::nullopt;
}

namespace {
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char is required, as tolower is undefined for negative char values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

void FieldCodec<Color>::Read(const nlohmann::ordered_json& v, Color& out, FieldReadContext&)
{
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 255, so the six-digit form is opaque.
            uint8_t bytes[4] = {0, 0, 0, 255};
            bool ok = true;
            // Each pass reads two digits after the hash: "#FF8000" gives 15*16+15 = 255, then
            // 8*16+0 = 128, then 0.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]);
                int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
            }
            if (ok) {
                out = Color32(bytes[0], bytes[1], bytes[2], bytes[3]).ToColor();
                return;
            }
        }
        throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + detail::JsonKind(v));
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw FieldError("expected a colour [r, g, b] or [r, g, b, a], got " + detail::JsonKind(v));
    // Three numbers leave alpha at 1. Values are not clamped to 0..1.
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i)
        f[i] = static_cast<float>(detail::ReadNumber(v[i]));
    out = Color(f[0], f[1], f[2], f[3]);
}

void FieldCodec<LayerMask>::Read(const nlohmann::ordered_json& v, LayerMask& out, FieldReadContext&)
{
    if (v.is_number_integer() || v.is_number_unsigned()) {
        const int64_t i = v.get<int64_t>();
        // The range covers both signed and unsigned spellings of a mask: -1 and 4294967295 both
        // set all 32 bits.
        if (i < INT32_MIN || i > UINT32_MAX)
            throw FieldError("the layer mask " + v.dump() + " does not fit 32 bits");
        out = LayerMask(static_cast<int>(static_cast<uint32_t>(i)));
        return;
    }
    if (!v.is_array())
        throw FieldError("expected a layer mask (a number or an array of layer names), got " + detail::JsonKind(v));
    // An empty array gives mask 0, and a repeated name changes nothing. Names of layers 3 and 5
    // give 8 | 32 = 40.
    int mask = 0;
    for (const auto& e : v) {
        if (!e.is_string())
            throw FieldError("expected layer names in the mask, got " + detail::JsonKind(e));
        const int layer = LayerMask::NameToLayer(e.get<std::string>());
        if (layer < 0)
            throw FieldError("no layer is named \"" + e.get<std::string>() + "\"");
        // Shifting an unsigned 1 keeps layer 31 from overflowing a signed int.
        mask |= static_cast<int>(1u << layer);
    }
    out = LayerMask(mask);
}

} // namespace engine
