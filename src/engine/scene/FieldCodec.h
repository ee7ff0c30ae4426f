#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/base/Color.h"
#include "engine/base/LayerMask.h"
#include "engine/scene/Ref.h"

namespace engine {

class Component;
class GameObject;
class Object;

// A bad field value in a template; the message says what was expected.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// State of one template read: references between objects of the template
// are resolved once the whole tree exists.
class FieldReadContext {
public:
    explicit FieldReadContext(GameObject* root) : root_(root) {}
    GameObject* root() const { return root_; }
    // The object at a path relative to the template root ("" or "." is the
    // root itself, "Body/Head" a descendant, inactive ones included).
    GameObject* ResolvePath(std::string_view path) const;
    // Work run after the tree is complete; a FieldError thrown there is
    // reported with `location`.
    void Defer(std::string location, std::function<void()> fixup);
    // Runs the deferred work; throws FieldError with the location prefixed.
    void RunDeferred();
    // Where the value being read lives ("object \"A/B\": component \"X\": field \"y\"").
    std::string currentLocation;

private:
    GameObject* root_;
    std::vector<std::pair<std::string, std::function<void()>>> deferred_;
};

// State of writing an object tree back to JSON.
class FieldWriteContext {
public:
    explicit FieldWriteContext(const GameObject* root) : root_(root) {}
    // The path of an object relative to the root, nullopt when outside the tree.
    std::optional<std::string> PathOf(const GameObject* object) const;

private:
    const GameObject* root_;
};

// State of one instantiation: originals mapped to their copies.
class FieldCloneContext {
public:
    void Map(const Object* original, Object* copy) { map_[original] = copy; }
    // The copy of an object of the copied tree, or the object itself when it
    // lies outside the tree.
    Object* Remap(Object* original) const
    {
        auto it = map_.find(original);
        return it == map_.end() ? original : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

namespace detail {
std::string JsonKind(const nlohmann::ordered_json& v);
double ReadNumber(const nlohmann::ordered_json& v);
glm::quat EulerDegreesToQuat(const glm::vec3& euler);
size_t ComponentCountOf(const GameObject& go);
Component* ComponentAtOf(const GameObject& go, size_t index);
GameObject* GameObjectOf(Component& c);
std::string ComponentTypeNameOf(const Component& c);
} // namespace detail

// How a field type is read from JSON, written to JSON and copied. Specialise
// for further field types (TypeName, Read, Write, Copy).
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static std::string TypeName() { return "bool"; }
    static void Read(const nlohmann::ordered_json& v, bool& out, FieldReadContext&)
    {
        if (!v.is_boolean())
            throw FieldError("expected true or false, got " + detail::JsonKind(v));
        out = v.get<bool>();
    }
    static nlohmann::ordered_json Write(const bool& v, const FieldWriteContext&) { return v; }
    static void Copy(const bool& from, bool& to, const FieldCloneContext&) { to = from; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string TypeName() { return std::is_signed_v<T> ? "int" + std::to_string(sizeof(T) * 8) : "uint" + std::to_string(sizeof(T) * 8); }
    static void Read(const nlohmann::ordered_json& v, T& out, FieldReadContext&)
    {
        if (v.is_number_integer() || v.is_number_unsigned()) {
            if (v.is_number_unsigned()) {
                auto u = v.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                    throw FieldError("the number " + v.dump() + " is out of range for " + TypeName());
                out = static_cast<T>(u);
                return;
            }
            auto i = v.get<int64_t>();
            if constexpr (std::is_signed_v<T>) {
                if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) || i > static_cast<int64_t>(std::numeric_limits<T>::max()))
                    throw FieldError("the number " + v.dump() + " is out of range for " + TypeName());
            } else {
                if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                    throw FieldError("the number " + v.dump() + " is out of range for " + TypeName());
            }
            out = static_cast<T>(i);
            return;
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::floor(d) != d)
                throw FieldError("expected a whole number, got " + v.dump());
            // max + 1 is exact in a double where max itself may round up (64-bit types).
            if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
                d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
                throw FieldError("the number " + v.dump() + " is out of range for " + TypeName());
            out = static_cast<T>(d);
            return;
        }
        throw FieldError("expected a whole number, got " + detail::JsonKind(v));
    }
    static nlohmann::ordered_json Write(const T& v, const FieldWriteContext&) { return v; }
    static void Copy(const T& from, T& to, const FieldCloneContext&) { to = from; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string TypeName() { return sizeof(T) == 4 ? "float" : "double"; }
    static void Read(const nlohmann::ordered_json& v, T& out, FieldReadContext&)
    {
        out = static_cast<T>(detail::ReadNumber(v));
    }
    static nlohmann::ordered_json Write(const T& v, const FieldWriteContext&) { return v; }
    static void Copy(const T& from, T& to, const FieldCloneContext&) { to = from; }
};

// Enums are stored as their integer value.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static std::string TypeName() { return "enum"; }
    static void Read(const nlohmann::ordered_json& v, T& out, FieldReadContext& c)
    {
        U u{};
        FieldCodec<U>::Read(v, u, c);
        out = static_cast<T>(u);
    }
    static nlohmann::ordered_json Write(const T& v, const FieldWriteContext&) { return static_cast<U>(v); }
    static void Copy(const T& from, T& to, const FieldCloneContext&) { to = from; }
};

template <>
struct FieldCodec<std::string> {
    static std::string TypeName() { return "string"; }
    static void Read(const nlohmann::ordered_json& v, std::string& out, FieldReadContext&)
    {
        if (!v.is_string())
            throw FieldError("expected a text, got " + detail::JsonKind(v));
        out = v.get<std::string>();
    }
    static nlohmann::ordered_json Write(const std::string& v, const FieldWriteContext&) { return v; }
    static void Copy(const std::string& from, std::string& to, const FieldCloneContext&) { to = from; }
};

// glm vectors: an array of exactly N numbers.
template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string TypeName() { return "vec" + std::to_string(N); }
    static void Read(const nlohmann::ordered_json& v, V& out, FieldReadContext&)
    {
        if (!v.is_array() || v.size() != static_cast<size_t>(N))
            throw FieldError("expected an array of " + std::to_string(N) + " numbers, got " + detail::JsonKind(v));
        V r;
        for (glm::length_t i = 0; i < N; ++i)
            r[i] = static_cast<float>(detail::ReadNumber(v[static_cast<size_t>(i)]));
        out = r;
    }
    static nlohmann::ordered_json Write(const V& v, const FieldWriteContext&)
    {
        auto a = nlohmann::ordered_json::array();
        for (glm::length_t i = 0; i < N; ++i)
            a.push_back(v[i]);
        return a;
    }
    static void Copy(const V& from, V& to, const FieldCloneContext&) { to = from; }
};

// Rotations: [x, y, z, w] as a quaternion, or [x, y, z] as Euler degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::string TypeName() { return "quat"; }
    static void Read(const nlohmann::ordered_json& v, glm::quat& out, FieldReadContext&)
    {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4))
            throw FieldError("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], got " + detail::JsonKind(v));
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i)
            f[i] = static_cast<float>(detail::ReadNumber(v[i]));
        if (v.size() == 3) {
            out = detail::EulerDegreesToQuat({f[0], f[1], f[2]});
            return;
        }
        glm::quat q(f[3], f[0], f[1], f[2]);
        float len = glm::length(q);
        if (!(len > 1e-6f) || !std::isfinite(len))
            throw FieldError("the quaternion " + v.dump() + " has no length");
        out = q / len;
    }
    static nlohmann::ordered_json Write(const glm::quat& q, const FieldWriteContext&)
    {
        return nlohmann::ordered_json::array({q.x, q.y, q.z, q.w});
    }
    static void Copy(const glm::quat& from, glm::quat& to, const FieldCloneContext&) { to = from; }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static std::string TypeName() { return "color"; }
    static void Read(const nlohmann::ordered_json& v, Color& out, FieldReadContext&);
    static nlohmann::ordered_json Write(const Color& c, const FieldWriteContext&)
    {
        return nlohmann::ordered_json::array({c.r, c.g, c.b, c.a});
    }
    static void Copy(const Color& from, Color& to, const FieldCloneContext&) { to = from; }
};

// Layer masks: the integer mask, or an array of layer names.
template <>
struct FieldCodec<LayerMask> {
    static std::string TypeName() { return "layer mask"; }
    static void Read(const nlohmann::ordered_json& v, LayerMask& out, FieldReadContext&);
    static nlohmann::ordered_json Write(const LayerMask& m, const FieldWriteContext&) { return m.value; }
    static void Copy(const LayerMask& from, LayerMask& to, const FieldCloneContext&) { to = from; }
};

// Raw JSON is kept as it stands.
template <>
struct FieldCodec<nlohmann::ordered_json> {
    static std::string TypeName() { return "json"; }
    static void Read(const nlohmann::ordered_json& v, nlohmann::ordered_json& out, FieldReadContext&) { out = v; }
    static nlohmann::ordered_json Write(const nlohmann::ordered_json& v, const FieldWriteContext&) { return v; }
    static void Copy(const nlohmann::ordered_json& from, nlohmann::ordered_json& to, const FieldCloneContext&) { to = from; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static std::string TypeName() { return "list of " + FieldCodec<E>::TypeName(); }
    static void Read(const nlohmann::ordered_json& v, std::vector<E>& out, FieldReadContext& c)
    {
        if (!v.is_array())
            throw FieldError("expected an array, got " + detail::JsonKind(v));
        // References resolve later into the elements, so the vector must not
        // move once filled.
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                FieldCodec<E>::Read(v[i], out[i], c);
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    static nlohmann::ordered_json Write(const std::vector<E>& v, const FieldWriteContext& c)
    {
        auto a = nlohmann::ordered_json::array();
        for (const auto& e : v)
            a.push_back(FieldCodec<E>::Write(e, c));
        return a;
    }
    static void Copy(const std::vector<E>& from, std::vector<E>& to, const FieldCloneContext& c)
    {
        to.clear();
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            FieldCodec<E>::Copy(from[i], to[i], c);
    }
};

// References to objects and components of the same template: a path
// relative to the template root ("" is the root), or
// {"object": path, "component": "TypeName"} for a component reference
// (the component may also be found by its C++ type alone), or null.
// On instantiation a reference into the copied tree points at the copy.
template <class T>
struct FieldCodec<Ref<T>> {
    static std::string TypeName() { return "reference"; }

    static void Read(const nlohmann::ordered_json& v, Ref<T>& out, FieldReadContext& c)
    {
        out.Reset();
        if (v.is_null())
            return;
        std::string path;
        std::string componentName;
        if (v.is_string()) {
            path = v.template get<std::string>();
        } else if (v.is_object()) {
            for (const auto& [key, value] : v.items()) {
                if (key == "object" && value.is_string())
                    path = value.template get<std::string>();
                else if (key == "component" && value.is_string())
                    componentName = value.template get<std::string>();
                else
                    throw FieldError("a reference takes \"object\" and \"component\" texts, not \"" + key + "\"");
            }
        } else {
            throw FieldError("expected a reference (an object path or null), got " + detail::JsonKind(v));
        }
        Ref<T>* target = &out;
        FieldReadContext* context = &c;
        c.Defer(c.currentLocation, [target, context, path, componentName] {
            GameObject* go = context->ResolvePath(path);
            if (!go)
                throw FieldError("no object at the path \"" + path + "\" in this template");
            if constexpr (std::is_same_v<T, GameObject>) {
                if (!componentName.empty())
                    throw FieldError("a reference to an object names no component");
                *target = Ref<T>(go);
            } else {
                const size_t n = detail::ComponentCountOf(*go);
                for (size_t i = 0; i < n; ++i) {
                    Component* comp = detail::ComponentAtOf(*go, i);
                    if (!componentName.empty() && detail::ComponentTypeNameOf(*comp) != componentName)
                        continue;
                    if (T* t = dynamic_cast<T*>(comp)) {
                        *target = Ref<T>(t);
                        return;
                    }
                }
                throw FieldError("the object \"" + path + "\" has no component of the referenced type" +
                                 (componentName.empty() ? std::string() : " \"" + componentName + "\""));
            }
        });
    }

    static nlohmann::ordered_json Write(const Ref<T>& v, const FieldWriteContext& c)
    {
        T* t = v.Get();
        if (!t)
            return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            auto p = c.PathOf(t);
            return p ? nlohmann::ordered_json(*p) : nlohmann::ordered_json(nullptr);
        } else {
            auto p = c.PathOf(detail::GameObjectOf(*t));
            if (!p)
                return nullptr;
            return nlohmann::ordered_json{{"object", *p}, {"component", detail::ComponentTypeNameOf(*t)}};
        }
    }

    static void Copy(const Ref<T>& from, Ref<T>& to, const FieldCloneContext& c)
    {
        T* t = from.Get();
        to = t ? Ref<T>(static_cast<T*>(c.Remap(t))) : Ref<T>();
    }
};

} // namespace engine
