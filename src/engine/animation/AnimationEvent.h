#pragma once

#include <string>

namespace engine {

// An event on a clip's timeline: when playback passes its time, the
// animator's object runs the parameterless operation named functionName on
// every component whose type registered one (GameObject::SendMessage). The
// parameters are carried for listeners that want them.
struct AnimationEvent {
    float time = 0.0f; // seconds into the clip
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;

    bool operator==(const AnimationEvent&) const = default;
};

} // namespace engine
