#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/scene/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An animation controller asset: named parameters, and layers of states
// joined by transitions on parameter conditions and exit times. Each state
// plays one clip, or a 1D blend of clips along a float parameter. States
// carry named behaviours (AnimatorStateBehaviour) that hear when the state
// is entered, updated and left. The asset is shared and never changes; each
// Animator keeps its own parameter values and playback.
//
// JSON (a data asset of ours):
//   {"name": "Rider",
//    "parameters": [{"name": "Speed", "type": "float", "default": 1},
//                   {"name": "Jump", "type": "trigger"}, ...],   (float | int | bool | trigger)
//    "layers": [{"name": "Base", "weight": 1, "mask": ["Pelvis", ...] (optional),
//                "defaultState": "Skate",
//                "states": [{"name": "Skate", "clip": "Korvan/Animation/Clips/Rider/Skate" (or a clip object),
//                            or "blend": {"parameter": "Lean",
//                                         "motions": [{"clip": "...", "threshold": -5}, ...]},
//                            "speed": 1, "speedParameter": "Speed", "cycleOffset": 0, "tag": "",
//                            "behaviours": [{"type": "TrickState", ...}],
//                            "transitions": [{"to": "Air", "conditions": [
//                                                 {"parameter": "Unground", "mode": "NotEqual", "threshold": 0}],
//                                             "hasExitTime": false, "exitTime": 0.9,
//                                             "duration": 0.1, "fixedDuration": true, "offset": 0}]}],
//                "anyStateTransitions": [{..., "canTransitionToSelf": false}]}]}
// Condition modes: If, IfNot (bool and trigger), Greater, Less (float, int),
// Equals, NotEqual (int). A transition's duration is in seconds when
// fixedDuration (the default), else a fraction of the source state's length.
class AnimatorController {
public:
    enum class ParameterType { Float, Int, Bool, Trigger };
    enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

    struct Parameter {
        std::string name;
        int32_t nameHash = 0;
        ParameterType type = ParameterType::Float;
        float defaultFloat = 0.0f;
        int defaultInt = 0;
        bool defaultBool = false;
    };
    struct Condition {
        int parameter = -1; // index into parameters
        ConditionMode mode = ConditionMode::If;
        float threshold = 0.0f;
    };
    struct Transition {
        int destination = -1; // state index in the layer
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1.0f; // normalised time of the source state
        float duration = 0.0f;
        bool fixedDuration = true;
        float offset = 0.0f; // normalised start time in the destination
        bool canTransitionToSelf = false; // any-state transitions only
    };
    struct Motion {
        std::string clipPath;
        AnimationClipRef clip; // may be null: a motion without clip holds the rest pose
        float threshold = 0.0f;
    };
    struct State {
        std::string name;
        int32_t nameHash = 0;
        std::string tag;
        int32_t tagHash = 0;
        float speed = 1.0f;
        int speedParameter = -1; // float parameter multiplying the speed, or -1
        float cycleOffset = 0.0f;
        int blendParameter = -1; // float parameter of a 1D blend, or -1 for a single clip
        std::vector<Motion> motions; // a blend's motions sorted by threshold
        std::vector<Transition> transitions;
        std::vector<nlohmann::ordered_json> behaviours; // {"type": name, ...fields}
    };
    struct Layer {
        std::string name;
        float weight = 1.0f;
        int defaultState = 0;
        std::vector<State> states;
        std::vector<Transition> anyStateTransitions;
        std::vector<std::string> mask; // bones the layer may move; empty = all it animates
    };

    std::string name;
    // The packaged resource it was loaded from; empty for controllers made in code.
    std::string resourcePath;
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;

    // The hash of a parameter or state name (CRC-32 of its UTF-8 bytes, as a
    // signed 32-bit integer).
    static int32_t Hash(std::string_view text);

    // Clips are loaded through the packaged resources; a missing clip is an
    // error.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::ordered_json& json,
                                                        std::string* error = nullptr);
    // A controller among the packaged resources (kept once loaded).
    static std::shared_ptr<const AnimatorController> Load(std::string_view path, std::string* error = nullptr);
    static void ClearCache();

    int FindParameter(int32_t nameHash) const;
    int FindParameter(std::string_view name) const { return FindParameter(Hash(name)); }
    int FindLayer(std::string_view name) const;
    int FindState(int layer, int32_t nameHash) const;
    int FindState(int layer, std::string_view name) const { return FindState(layer, Hash(name)); }
    // Every distinct clip the states use, in order of first use.
    std::vector<AnimationClipRef> Clips() const;
};

using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

// Controller fields of templates: the controller's resource path, or null.
template <>
struct FieldCodec<AnimatorControllerRef> {
    static std::string TypeName() { return "animator controller"; }
    static void Read(const nlohmann::ordered_json& v, AnimatorControllerRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const AnimatorControllerRef& v, const FieldWriteContext&)
    {
        if (!v || v->resourcePath.empty())
            return nullptr;
        return v->resourcePath;
    }
    static void Copy(const AnimatorControllerRef& from, AnimatorControllerRef& to, const FieldCloneContext&)
    {
        to = from;
    }
};

} // namespace engine
