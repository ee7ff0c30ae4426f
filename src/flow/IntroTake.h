#pragma once

#include <string>

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
}

namespace korvan {

// One take of the intro cut-scene: the object holding the take's cameras
// and actors, how long it is shown (game seconds) and whether the scene's
// main light is turned half round for it.
struct IntroTake {
    engine::Ref<engine::GameObject> takeParent;
    float duration = 1.0f;
    bool flipMainLight = false;
};

} // namespace korvan

// An intro take in a template: {"takeParent": path, "duration": s, "flipMainLight": bool}.
template <>
struct engine::FieldCodec<korvan::IntroTake> {
    static std::string TypeName() { return "intro take"; }
    static void Read(const nlohmann::ordered_json& v, korvan::IntroTake& out, FieldReadContext& c)
    {
        if (!v.is_object())
            throw FieldError("an intro take is an object, got " + detail::JsonKind(v));
        out = korvan::IntroTake{};
        for (const auto& [key, value] : v.items()) {
            if (key == "takeParent")
                FieldCodec<Ref<GameObject>>::Read(value, out.takeParent, c);
            else if (key == "duration")
                FieldCodec<float>::Read(value, out.duration, c);
            else if (key == "flipMainLight")
                FieldCodec<bool>::Read(value, out.flipMainLight, c);
            else
                throw FieldError("an intro take has no field \"" + key + "\"");
        }
    }
    static nlohmann::ordered_json Write(const korvan::IntroTake& v, const FieldWriteContext& c)
    {
        return {{"takeParent", FieldCodec<Ref<GameObject>>::Write(v.takeParent, c)},
                {"duration", v.duration},
                {"flipMainLight", v.flipMainLight}};
    }
    static void Copy(const korvan::IntroTake& from, korvan::IntroTake& to, const FieldCloneContext& c)
    {
        FieldCodec<Ref<GameObject>>::Copy(from.takeParent, to.takeParent, c);
        to.duration = from.duration;
        to.flipMainLight = from.flipMainLight;
    }
};
