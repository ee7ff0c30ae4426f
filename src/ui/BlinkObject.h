#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

// Toggles an object every `rate` seconds of game time, starting with a
// deactivation in the first frame.
class BlinkObject : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<BlinkObject>& f)
    {
        f.Field("objectToBlink", &BlinkObject::objectToBlink);
        f.Field("rate", &BlinkObject::rate);
    }

    engine::Ref<engine::GameObject> objectToBlink;
    float rate = 0.5f;
    float nextBlink = 0.0f;
    bool on = false;

    void Update() override;
};

} // namespace korvan
