#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"

namespace engine {
class GameObject;
}

namespace korvan {

class TweenScale;

// The HUD's timer of the running crash effect: the kind's icon under
// "Timer/Icons", the radial fill "Timer/Radial" counting the effect down
// and, when it ends, its own scale tween played once. Hidden while no
// effect runs; an effect that starts shows it again.
class UICrashEffect : public engine::Component {
public:
    // The running kind (CrashEffect::Type), -1 for none.
    static int activeType;
    // The widget of the game scene while it exists.
    static UICrashEffect* instance;

    engine::Ref<engine::Image> timerFill;
    engine::Ref<TweenScale> tween;
    bool complete = false;

    // Told by the crash effect that starts (or -1 when it stops).
    static void Publish(int type);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowIcons();
};

} // namespace korvan
