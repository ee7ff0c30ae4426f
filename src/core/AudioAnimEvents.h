#pragma once

#include <cstddef>
#include <vector>

#include "core/AudioEventObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Sounds played at set times after the component starts (with useTimes,
// one event a frame at most, in list order), or by index from animation
// events.
class AudioAnimEvents : public engine::Component {
public:
    std::vector<AudioEventObject> events;
    size_t eventIndex = 0;
    float startTime = 0.0f;
    bool useTimes = false;

    static void RegisterFields(engine::ComponentFields<AudioAnimEvents>& f)
    {
        f.Field("events", &AudioAnimEvents::events);
        f.Field("useTimes", &AudioAnimEvents::useTimes);
    }

    // Plays event `index`'s source (nothing for an index outside the list).
    void PlayEvent(int index);

    void Start() override;
    void Update() override;
};

} // namespace korvan
