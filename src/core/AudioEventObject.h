#pragma once

#include <tuple>
#include <utility>

#include "engine/render/FieldStruct.h"
#include "engine/scene/Ref.h"

namespace engine {
class AudioSource;
class GameObject;
} // namespace engine

namespace korvan {

// One sound of an AudioAnimEvents list: the source to play, when (seconds
// after the list started) and an object switched on with it.
struct AudioEventObject {
    float timetoPlay = 0.0f;
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::GameObject> associateObject;

    static constexpr auto Fields()
    {
        return std::make_tuple(std::pair{"timetoPlay", &AudioEventObject::timetoPlay},
                               std::pair{"source", &AudioEventObject::source},
                               std::pair{"associateObject", &AudioEventObject::associateObject});
    }
};

} // namespace korvan
