#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

// A skeleton: named bones with their parents and rest placement, parents
// before children. Clips animate bones by these names.
//
// JSON (a data asset of ours):
//   {"name": "Humanoid", "bones": [{"name": "Pelvis", "parent": "", "position": [0, 0.95, 0],
//                                   "rotation": [0, 0, 0] (Euler degrees, optional)}, ...]}
class AnimationRig {
public:
    struct Bone {
        std::string name;
        int parent = -1; // index of the parent bone, -1 for a bone under the rig's root
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    std::string name;
    std::vector<Bone> bones;

    static std::optional<AnimationRig> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    static std::optional<AnimationRig> Load(std::string_view path, std::string* error = nullptr);

    int Find(std::string_view bone) const;
    // The path of a bone below the rig's root ("MiddleSpine/UpperArmLeft").
    std::string PathOf(int bone) const;
    // Makes the bones as objects under root, at their rest placement; bones
    // that already exist by path are placed, not made again.
    void Build(Transform* root) const;
};

} // namespace engine
