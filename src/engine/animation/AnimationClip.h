#pragma once

#include "engine/animation/AnimationEvent.h"

#include "engine/scene/FieldCodec.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A clip of bone transforms: per bone, keys at times with local position,
// rotation and/or scale, sampled with linear (position, scale) and spherical
// (rotation) interpolation; plus events at clip times.
//
// JSON (a data asset of ours):
//   {"name": "Skate", "length": 1.0, "loop": true,
//    "bones": {"Pelvis": {"times": [0, 0.5, 1],
//                         "position": [[x, y, z], ...],
//                         "rotation": [[ex, ey, ez], ...]   (Euler degrees, or [x, y, z, w])
//                         "scale": [[x, y, z], ...]}},
//    "events": [{"time": 0.5, "function": "PlaySound", "string": "", "float": 0, "int": 0}]}
// Each channel present holds one value per time. "length" defaults to the
// last key time.
class AnimationClip {
public:
    struct BoneTrack {
        std::string bone;
        std::vector<float> times;
        std::vector<glm::vec3> positions; // empty, or one per time
        std::vector<glm::quat> rotations; // empty, or one per time
        std::vector<glm::vec3> scales;    // empty, or one per time
    };

    std::string name;
    // The packaged resource it was loaded from; empty for clips made in code.
    std::string resourcePath;
    float length = 0.0f;
    bool loop = false;
    std::vector<BoneTrack> tracks;
    // Sorted by time.
    std::vector<AnimationEvent> events;

    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    nlohmann::ordered_json ToJson() const;
    // A clip among the packaged resources; loaded clips are kept, so one path
    // always gives the same clip.
    static std::shared_ptr<const AnimationClip> Load(std::string_view path, std::string* error = nullptr);
    static void ClearCache();

    // Index of the track of a bone, or -1.
    int FindTrack(std::string_view bone) const;
    // Clip time for a playback time: wrapped into [0, length) when looping,
    // else held within [0, length].
    float WrapTime(float time) const;
    // The track's values at a clip time; channels the track lacks are left
    // untouched. Returns the channels written (AnimPose::Channel bits).
    uint8_t SampleTrack(size_t track, float time, glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
    // Sorts events and checks shape; used after building a clip in code.
    bool Validate(std::string* error = nullptr);
};

using AnimationClipRef = std::shared_ptr<const AnimationClip>;

// Clip fields of templates: the clip's resource path, or null.
template <>
struct FieldCodec<AnimationClipRef> {
    static std::string TypeName() { return "animation clip"; }
    static void Read(const nlohmann::ordered_json& v, AnimationClipRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const AnimationClipRef& v, const FieldWriteContext&)
    {
        if (!v || v->resourcePath.empty())
            return nullptr;
        return v->resourcePath;
    }
    static void Copy(const AnimationClipRef& from, AnimationClipRef& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
