#pragma once

#include <functional>
#include <string>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"

namespace engine {
class Button;
class GameObject;
class LayoutElement;
} // namespace engine

namespace korvan {

class Powerup;

// One HUD powerup slot: takes room in its row only while its powerup runs
// (the radial fill counts the time down) or while a stored activation is
// on offer (the "Activate" button).
class UIPowerupTimer : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIPowerupTimer>& f)
    {
        f.Field("powerup", &UIPowerupTimer::powerup).Field("radial", &UIPowerupTimer::radial);
    }

    // The run records a claimed on-demand activation in its replay
    // (pickup id, duration).
    static engine::Hook<void(const std::string& pickupId, float duration)> claimOnDemand;

    engine::Ref<Powerup> powerup;
    engine::Ref<engine::Image> radial;
    engine::GameObject* timer = nullptr;
    engine::Button* onDemand = nullptr;
    engine::LayoutElement* layout = nullptr;

    void StartTimer(bool on);
    void ShowOnDemand();
    void ActivateOnDemand();
    // Watches a powerup (the run hands each slot its own when the slots are
    // not wired in the scene).
    void Watch(Powerup* watched);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    engine::EventToken activateToken_ = 0, deactivateToken_ = 0, demandToken_ = 0;
    engine::Ref<Powerup> subscribed_;
};

} // namespace korvan
