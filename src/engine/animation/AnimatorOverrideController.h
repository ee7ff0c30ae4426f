#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// A controller that plays another controller's states with some of its
// clips replaced, matched by the original clip's name.
class AnimatorOverrideController {
public:
    explicit AnimatorOverrideController(AnimatorControllerRef base) : base_(std::move(base)) {}

    const AnimatorControllerRef& baseController() const { return base_; }

    // The clip played in place of the clip of that name, or nullptr.
    AnimationClipRef Get(std::string_view originalName) const;
    // Replaces the clip of that name; nullptr removes the override.
    void Set(const std::string& originalName, AnimationClipRef clip);
    // What plays for a state's clip: its override, else the clip itself.
    AnimationClipRef Resolve(const AnimationClipRef& original) const;
    // Grows with every change, so players know to look again.
    uint64_t version() const { return version_; }
    size_t overrideCount() const { return overrides_.size(); }

private:
    AnimatorControllerRef base_;
    std::map<std::string, AnimationClipRef, std::less<>> overrides_;
    uint64_t version_ = 0;
};

} // namespace engine
