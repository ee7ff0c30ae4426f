#pragma once

#include <string>
#include <tuple>
#include <utility>

#include "engine/scene/FieldCodec.h"

namespace engine {

// Plain structs as template field values (the settings groups of particle
// systems, trails and level-of-detail groups): a struct lists its members
//
//   static constexpr auto Fields()
//   {
//       return std::make_tuple(std::pair{"duration", &MainModule::duration}, ...);
//   }
//
// and is read from a JSON object of those names (each optional, unknown
// names are errors), written back whole and copied member by member.
template <class S>
concept FieldStruct = requires { S::Fields(); };

template <class S>
struct FieldCodec<S, std::enable_if_t<FieldStruct<S>>> {
    static std::string TypeName() { return "object"; }

    static void Read(const nlohmann::ordered_json& v, S& out, FieldReadContext& c)
    {
        if (!v.is_object())
            throw FieldError("expected an object, got " + detail::JsonKind(v));
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            const nlohmann::ordered_json& value = it.value();
            bool known = false;
            std::apply([&](const auto&... f) { ((known = known || ReadOne(key, value, out, c, f)), ...); }, S::Fields());
            if (!known)
                throw FieldError("unknown field \"" + key + "\"");
        }
    }

    static nlohmann::ordered_json Write(const S& v, const FieldWriteContext& c)
    {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        std::apply([&](const auto&... f) { ((out[f.first] = FieldCodec<MemberOf<decltype(f.second)>>::Write(v.*(f.second), c)), ...); },
                   S::Fields());
        return out;
    }

    static void Copy(const S& from, S& to, const FieldCloneContext& c)
    {
        std::apply([&](const auto&... f) { (FieldCodec<MemberOf<decltype(f.second)>>::Copy(from.*(f.second), to.*(f.second), c), ...); },
                   S::Fields());
    }

private:
    template <class P>
    struct Member;
    template <class M, class C>
    struct Member<M C::*> {
        using type = M;
    };
    template <class P>
    using MemberOf = typename Member<std::remove_cv_t<P>>::type;

    template <class F>
    static bool ReadOne(const std::string& key, const nlohmann::ordered_json& value, S& out, FieldReadContext& c, const F& f)
    {
        if (key != f.first)
            return false;
        try {
            FieldCodec<MemberOf<decltype(f.second)>>::Read(value, out.*(f.second), c);
        } catch (const FieldError& e) {
            throw FieldError("\"" + key + "\": " + e.what());
        }
        return true;
    }
};

} // namespace engine
