#pragma once

#include "core/CrashType.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

// Crashes the rider whose board controller's capsule enters it, once per use.
class CrashZone : public engine::Component {
public:
    // Installed by the board controller: when the collider is a rider's
    // controller capsule that has not crashed yet, crashes it with that type
    // and hit object and returns true.
    static engine::Hook<bool(engine::Collider&, CrashType, engine::GameObject*)> crashRider;

    CrashType crashType = CrashType::Hazard;
    bool hasFired = false;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("crashType", &CrashZone::crashType);
    }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnDisable() override;
};

} // namespace korvan
