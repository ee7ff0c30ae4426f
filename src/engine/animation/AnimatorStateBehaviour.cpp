/*
 * Builds state behaviours from JSON through one map of factories shared by the whole program.
 * Create reads "type", finds the factory and hands it the full settings object, so a type has to
 * be registered before a controller that names it is taken. Every failure, including a
 * std::exception from the factory, ends as nullptr and a reason.
 */
#include "engine/animation/AnimatorStateBehaviour.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, AnimatorStateBehaviour::Factory, std::less<>>& Factories()
{
    // Made on first use, so Register also works from static initialisers that run before this
    // file's own.
    static std::map<std::string, AnimatorStateBehaviour::Factory, std::less<>> factories;
    return factories;
}
} // namespace

void AnimatorStateBehaviour::Register(std::string typeName, Factory factory)
{
    Factories()[std::move(typeName)] = std::move(factory);
}

bool AnimatorStateBehaviour::IsRegistered(std::string_view typeName) { return Factories().contains(typeName); }

std::unique_ptr<AnimatorStateBehaviour> AnimatorStateBehaviour::Create(const nlohmann::ordered_json& settings,
                                                                       std::string* error)
{
    auto fail = [&](std::string reason) -> std::unique_ptr<AnimatorStateBehaviour> {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    if (!settings.is_object() || !settings.contains("type") || !settings["type"].is_string())
        return fail("a state behaviour needs a \"type\"");
    const std::string type = settings["type"].get<std::string>();
    auto it = Factories().find(type);
    if (it == Factories().end())
        return fail("unknown state behaviour \"" + type + "\"");
    try {
        auto made = it->second(settings);
        if (!made)
            return fail("state behaviour \"" + type + "\" could not be made");
        return made;
    } catch (const std::exception& e) {
        return fail("state behaviour \"" + type + "\": " + e.what());
    }
}

} // namespace engine
