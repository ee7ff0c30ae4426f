#pragma once

#include <string>

#include "engine/ui/PointerInputModule.h"

namespace korvan {

// A touch-only UI input module. It forgets every pointer record after each
// touch, so a finger that stays down is a fresh press every frame (a
// pointer-down each frame) and lifting it clicks what lies under it then;
// dragging never starts.
class ZindleTouchInputModule : public engine::PointerInputModule {
public:
    static void RegisterFields(engine::ComponentFields<ZindleTouchInputModule>& f)
    {
        f.Field("forceModuleActive", &ZindleTouchInputModule::forceModuleActive);
    }

    // Also allowActivationOnStandalone.
    bool forceModuleActive = false;

    bool IsModuleSupported() const override;
    bool ShouldActivateModule() const override;
    void UpdateModule() override {}
    void Process() override;
    void DeactivateModule() override;
    std::string ToString() const { return PointerInputModule::ToString(); }
};

} // namespace korvan
