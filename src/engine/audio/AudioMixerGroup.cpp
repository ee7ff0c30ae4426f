/*
 * Hands every caller of a name the same group object: a static map, searched and filled under its
 * own lock, keeps each group alive once it is made.
 */
#include "engine/audio/AudioMixerGroup.h"

#include <map>
#include <mutex>

namespace engine {

std::shared_ptr<AudioMixerGroup> AudioMixerGroup::Named(std::string_view name)
{
    if (name.empty())
        return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> groups;
    std::lock_guard lock(mutex);
    auto it = groups.find(name);
    if (it == groups.end())
        it = groups.emplace(std::string(name), std::make_shared<AudioMixerGroup>(std::string(name))).first;
    return it->second;
}

} // namespace engine
