/*
 * Switches a wheel's two trails on and off from the events of the rider's SkateController. Start
 * finds the trails and the rider, then subscribes; OnDestroy unsubscribes with the kept tokens.
 * The handlers go through EnableSkid and EnableGround, which ignore a request for the state they
 * are already in.
 */
#include "rider/WheelEffects.h"

#include "core/SessionTally.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"

namespace korvan {

void WheelEffects::Start()
{
    if (engine::Transform* g = transform()->Find("Ground"))
        groundedTrail = g->gameObject()->GetComponent<engine::TrailRenderer>();
    if (engine::Transform* s = transform()->Find("Skid"))
        skidTrail = s->gameObject()->GetComponent<engine::TrailRenderer>();
    // Takes the nearest Korvan on this object or up its parents; one set beforehand is kept.
    for (engine::Transform* t = transform(); t && !korvan; t = t->parent())
        korvan = t->gameObject()->GetComponent<Korvan>();
    SkateController* c = korvan ? korvan->movement() : nullptr;
    if (!c)
        return;
    controller_ = engine::Ref<SkateController>(c);
    skid_ = c->onSkidOut.Subscribe([this] {
        EnableGround(false);
        EnableSkid(true);
    });
    // The board rolls on its surface from the landing to the next take-off.
    grounded_ = c->onGrounded.Subscribe([this](bool grounded, glm::vec3) {
        if (!grounded) {
            EnableSkid(false);
            EnableGround(false);
        } else if (!isSkidEmitting) {
            EnableGround(true);
        }
    });
    movement_ = c->onMovement.Subscribe([this](bool enabled) {
        // Enabling movement starts no trail by itself.
        if (!enabled) {
            EnableGround(false);
            EnableSkid(false);
        }
    });
    // The handlers only hear later events, so a rider already on the ground needs the trail
    // started here.
    if (c->isGrounded())
        EnableGround(true);
}

void WheelEffects::OnDestroy()
{
    // The handlers capture this, so they must be removed before the component goes. An empty
    // handle means the controller is gone or was never found.
    if (SkateController* c = controller_.Get()) {
        c->onSkidOut.Unsubscribe(skid_);
        c->onGrounded.Unsubscribe(grounded_);
        c->onMovement.Unsubscribe(movement_);
    }
}

void WheelEffects::EnableSkid(bool enable)
{
    if (enable == isSkidEmitting)
        return;
    // The flag changes even without a renderer, while the tally counts only trails that are
    // started.
    isSkidEmitting = enable;
    if (!skidTrail)
        return;
    if (enable) {
        skidTrail->StartTrail();
        SessionTally::Add("wheel-trails.skid");
    } else {
        skidTrail->EndTrail();
    }
}

void WheelEffects::EnableGround(bool enable)
{
    if (enable == isGroundEmitting)
        return;
    isGroundEmitting = enable;
    if (!groundedTrail)
        return;
    if (enable) {
        groundedTrail->StartTrail();
        SessionTally::Add("wheel-trails");
    } else {
        groundedTrail->EndTrail();
    }
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<WheelEffects>("WheelEffects"), true);
}

} // namespace korvan
