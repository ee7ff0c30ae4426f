#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/EventInterfaces.h"

namespace korvan {

// Drag-to-rotate for 3D previews: a drag turns the object and it coasts
// afterwards; an optional constant idle rotation that a quick tap pauses.
class Pivot : public engine::Component,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IDragHandler {
public:
    static void RegisterFields(engine::ComponentFields<Pivot>& f);

    bool horizontal = true;
    bool vertical = true;
    float speed = 20.0f;
    float maxSpeed = 300.0f;
    float dampTime = 1.0f;
    // x turns about the vertical axis, y about the horizontal axis (degrees a frame).
    glm::vec2 autoSpeed{0.0f};
    glm::vec2 dir{1.0f};
    glm::vec3 rotSpeed{0.0f};
    glm::vec3 rotVelocity{0.0f};
    bool dragging = false;
    bool paused = false;
    float clickTime = 0.0f;
    float clickInterval = 0.07f;

    void Awake() override;
    void OnEnable() override { paused = false; }
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void Update() override;

private:
    // This press's drag has been counted.
    bool dragCounted_ = false;
};

} // namespace korvan
