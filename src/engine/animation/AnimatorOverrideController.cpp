/*
 * Keeps replacement clips in a map keyed by the original clip's name, with a version that counts
 * actual changes.
 */
#include "engine/animation/AnimatorOverrideController.h"

namespace engine {

AnimationClipRef AnimatorOverrideController::Get(std::string_view originalName) const
{
    auto it = overrides_.find(originalName);
    return it == overrides_.end() ? nullptr : it->second;
}

void AnimatorOverrideController::Set(const std::string& originalName, AnimationClipRef clip)
{
    if (!clip) {
        if (overrides_.erase(originalName) > 0)
            ++version_;
        return;
    }
    auto& slot = overrides_[originalName];
    // Setting the same clip again leaves the version alone, so players have no reason to look
    // again.
    if (slot != clip) {
        slot = std::move(clip);
        ++version_;
    }
}

AnimationClipRef AnimatorOverrideController::Resolve(const AnimationClipRef& original) const
{
    if (!original)
        return nullptr;
    if (auto over = Get(original->name))
        return over;
    return original;
}

} // namespace engine
