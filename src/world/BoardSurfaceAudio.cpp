/*
 * Turns a skate controller's events into calls on an audio manager. Bind subscribes one handler
 * per event and Unbind drops them, while Update keeps the scanned material fresh between landings.
 * The handlers capture this, so they must be gone before the component is, which OnDestroy sees
 * to.
 */
#include "world/BoardSurfaceAudio.h"

#include "core/AudioMaterialManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "rider/SkateController.h"

namespace korvan {

using Action = AudioMaterialManager::Action;

void BoardSurfaceAudio::Bind(AudioMaterialManager& m, SkateController& c)
{
    // Binding again first drops the old subscriptions, so no event is handled twice.
    Unbind();
    manager = &m;
    controller = engine::Ref<SkateController>(&c);
    grounded_ = c.onGrounded.Subscribe([this](bool grounded, glm::vec3) {
        if (!manager)
            return;
        if (grounded) {
            // The scan comes before the landing sound, since the last timed one may date from
            // before the jump and from another surface.
            manager->ScanMaterial();
            manager->PlayAction(Action::Land);
            manager->PlayAction(Action::Skating);
        } else {
            manager->Stop();
        }
    });
    jump_ = c.onJump.Subscribe([this] {
        if (manager)
            manager->PlayAction(Action::Jump);
    });
    skid_ = c.onSkidOut.Subscribe([this] {
        if (manager)
            manager->PlayAction(Action::Skidding);
    });
    grind_ = c.onGrind.Subscribe([this](bool grinding) {
        if (!manager)
            return;
        if (grinding)
            manager->PlayAction(Action::Grind);
    });
    movement_ = c.onMovement.Subscribe([this](bool moving) {
        if (!manager)
            return;
        if (moving)
            manager->PlayAction(Action::Skating);
        else
            manager->Stop();
    });
    // This event is static and shared by all controllers, so crashes of other riders are filtered
    // out by address.
    crash_ = SkateController::onCrash.Subscribe([this](SkateController& who, glm::vec3, CrashType, engine::GameObject*) {
        if (manager && &who == controller.Get()) {
            manager->PlayAction(Action::Hit);
            if (manager->loopChannel)
                manager->loopChannel->Stop();
        }
    });
}

void BoardSurfaceAudio::Unbind()
{
    if (SkateController* c = controller.Get()) {
        c->onGrounded.Unsubscribe(grounded_);
        c->onJump.Unsubscribe(jump_);
        c->onSkidOut.Unsubscribe(skid_);
        c->onGrind.Unsubscribe(grind_);
        c->onMovement.Unsubscribe(movement_);
    }
    // Outside the check above: the static event outlives the controller, whose own events went
    // with it.
    SkateController::onCrash.Unsubscribe(crash_);
    crash_ = 0;
    controller.Reset();
}

void BoardSurfaceAudio::Update()
{
    if (!manager || engine::Time::GameTime() < nextScan_)
        return;
    nextScan_ = engine::Time::GameTime() + SCAN_INTERVAL;
    manager->ScanMaterial();
}

void BoardSurfaceAudio::OnDestroy() { Unbind(); }

} // namespace korvan
