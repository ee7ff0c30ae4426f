#pragma once

#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/PointerInputModule.h"

namespace engine {

// The general input module: touches, the mouse (left, right and middle
// buttons, wheel scrolling) and navigation from the named axes and buttons
// (move events to the selected object, repeating while held: once, again
// after repeatDelay, then inputActionsPerSecond times a second; submit and
// cancel from their buttons).
class StandaloneInputModule : public PointerInputModule {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("horizontalAxis", &StandaloneInputModule::horizontalAxis)
            .Field("verticalAxis", &StandaloneInputModule::verticalAxis)
            .Field("submitButton", &StandaloneInputModule::submitButton)
            .Field("cancelButton", &StandaloneInputModule::cancelButton)
            .Field("inputActionsPerSecond", &StandaloneInputModule::inputActionsPerSecond)
            .Field("repeatDelay", &StandaloneInputModule::repeatDelay)
            .Field("forceModuleActive", &StandaloneInputModule::forceModuleActive);
    }

    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string submitButton = "Submit";
    std::string cancelButton = "Cancel";
    float inputActionsPerSecond = 10.0f;
    float repeatDelay = 0.5f;
    bool forceModuleActive = false;

    void Process() override;
    bool IsModuleSupported() const override;
    bool ShouldActivateModule() const override;
    void ActivateModule() override;

protected:
    // Each returns whether a handler used its event.
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    // Whether there was any touch.
    bool ProcessTouchEvents();
    void ProcessMouseEvent(int mouseId = 0);
    glm::vec2 GetRawMoveVector() const;

private:
    float prevActionTime_ = -1e30f; // never: the first move goes at once
    glm::vec2 lastMoveVector_{0.0f};
    int consecutiveMoveCount_ = 0;
    glm::vec2 lastMousePosition_{0.0f};
};

} // namespace engine
