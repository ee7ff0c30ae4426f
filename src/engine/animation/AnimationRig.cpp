/*
 * Reads a skeleton from JSON and creates its bones as scene objects. FromJson accepts a bone only
 * if its parent was read before it, so each parent index is smaller than the bone's own. PathOf
 * and Build depend on that order: the first walks up the parents to the root, the second makes all
 * bones in one forward pass.
 */
#include "engine/animation/AnimationRig.h"

#include "engine/scene/GameObject.h"
#include "engine/io/Resources.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace engine {

namespace {
// Wants exactly three finite numbers. On failure out may be partly written, which does no harm
// here because FromJson then gives up the whole rig.
bool ReadVec3(const nlohmann::ordered_json& j, glm::vec3& out)
{
    if (!j.is_array() || j.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[static_cast<size_t>(i)].is_number())
            return false;
        out[i] = j[static_cast<size_t>(i)].get<float>();
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}
} // namespace

std::optional<AnimationRig> AnimationRig::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    auto fail = [&](std::string reason) -> std::optional<AnimationRig> {
        if (error)
            *error = "rig: " + std::move(reason);
        return std::nullopt;
    };
    if (!json.is_object() || !json.contains("bones") || !json["bones"].is_array())
        return fail("needs a \"bones\" array");
    AnimationRig rig;
    rig.name = json.value("name", std::string());
    for (const auto& b : json["bones"]) {
        const std::string where = "bone " + std::to_string(rig.bones.size());
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || b["name"].get<std::string>().empty())
            return fail(where + ": needs a name");
        Bone bone;
        bone.name = b["name"].get<std::string>();
        // Names must be unique because parents, clips and Find refer to bones by name alone.
        if (rig.Find(bone.name) >= 0)
            return fail(where + ": duplicate bone \"" + bone.name + "\"");
        const std::string parent = b.value("parent", std::string());
        if (!parent.empty()) {
            // The bone itself is not in the list yet, so Find sees just the earlier ones. A bone
            // naming itself or a later bone as parent is therefore refused, which rules out
            // cycles.
            bone.parent = rig.Find(parent);
            if (bone.parent < 0)
                return fail(where + " (" + bone.name + "): parent \"" + parent + "\" must come before it");
        }
        if (b.contains("position") && !ReadVec3(b["position"], bone.position))
            return fail(where + " (" + bone.name + "): bad position");
        // Without a "rotation" the zero angles give the identity rotation.
        glm::vec3 euler(0.0f);
        if (b.contains("rotation") && !ReadVec3(b["rotation"], euler))
            return fail(where + " (" + bone.name + "): bad rotation");
        bone.rotation = glm::quat(glm::radians(euler));
        rig.bones.push_back(std::move(bone));
    }
    return rig;
}

std::optional<AnimationRig> AnimationRig::Load(std::string_view path, std::string* error)
{
    auto json = Resources::LoadJson(path, error);
    if (!json)
        return std::nullopt;
    std::string reason;
    auto rig = FromJson(*json, &reason);
    if (!rig && error)
        *error = std::string(path) + ": " + reason;
    return rig;
}

int AnimationRig::Find(std::string_view bone) const
{
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == bone)
            return static_cast<int>(i);
    return -1;
}

// Climbs from the bone to the root, putting each parent's name in front. An index out of range
// gives an empty path.
std::string AnimationRig::PathOf(int bone) const
{
    std::string path;
    for (int b = bone; b >= 0 && static_cast<size_t>(b) < bones.size(); b = bones[static_cast<size_t>(b)].parent)
        path = path.empty() ? bones[static_cast<size_t>(b)].name : bones[static_cast<size_t>(b)].name + "/" + path;
    return path;
}

void AnimationRig::Build(Transform* root) const
{
    if (!root)
        return;
    // Holds the object made for each bone by index. A parent's entry is already filled when its
    // child needs it, because parents come first.
    std::vector<Transform*> made(bones.size(), nullptr);
    for (size_t i = 0; i < bones.size(); ++i) {
        const Bone& bone = bones[i];
        Transform* parent = bone.parent < 0 ? root : made[static_cast<size_t>(bone.parent)];
        Transform* node = parent->Find(bone.name);
        // Reuses a found object only if it sits directly under the expected parent; otherwise a
        // new one is created there.
        if (!node || node->parent() != parent)
            node = GameObject::Create(bone.name, parent)->transform();
        node->SetLocalPosition(bone.position);
        node->SetLocalRotation(bone.rotation);
        made[i] = node;
    }
}

} // namespace engine
