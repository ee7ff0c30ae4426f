#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// An on/off switch: a click or a submit flips it (within its group, the
// one that is on stays on unless the group allows switching off). The
// check graphic is shown when on (faded with toggleTransition Fade).
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Selectable::RegisterFields(f);
        f.Field("isOn", &Toggle::isOn_)
            .Field("graphic", &Toggle::graphic_)
            .Field("group", &Toggle::group_)
            .Field("toggleTransition", &Toggle::toggleTransition_);
    }

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);
    ToggleTransition toggleTransition() const { return toggleTransition_; }
    void SetToggleTransition(ToggleTransition t) { toggleTransition_ = t; }

    UIEvent<bool>& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool sendCallback);
    void PlayEffect(bool instant);
    void InternalToggle();

    bool isOn_ = false;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
    ToggleTransition toggleTransition_ = ToggleTransition::Fade;
    UIEvent<bool> onValueChanged_;
};

} // namespace engine
