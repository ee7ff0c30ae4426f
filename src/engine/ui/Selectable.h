#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/ui/ColorBlock.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Navigation.h"

namespace engine {

// The base of the controls a player can select and press: its state
// (normal, highlighted under a pointer, pressed, selected, disabled) tints
// its target graphic, and move events hand the selection to the next
// selectable by its navigation. Interactable only when its canvas groups
// allow it too.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    enum class Transition { None = 0, ColorTint = 1 };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("interactable", &Selectable::interactable_)
            .Field("transition", &Selectable::transition_)
            .Field("targetGraphic", &Selectable::targetGraphic_)
            .Field("normalColor", &Selectable::normalColor_)
            .Field("highlightedColor", &Selectable::highlightedColor_)
            .Field("pressedColor", &Selectable::pressedColor_)
            .Field("selectedColor", &Selectable::selectedColor_)
            .Field("disabledColor", &Selectable::disabledColor_)
            .Field("colorMultiplier", &Selectable::colorMultiplier_)
            .Field("fadeDuration", &Selectable::fadeDuration_)
            .Field("navigationMode", &Selectable::navigationMode_)
            .Field("wrapAround", &Selectable::wrapAround_)
            .Field("selectOnUp", &Selectable::selectOnUp_)
            .Field("selectOnDown", &Selectable::selectOnDown_)
            .Field("selectOnLeft", &Selectable::selectOnLeft_)
            .Field("selectOnRight", &Selectable::selectOnRight_);
    }

    // Every enabled selectable on an active object.
    static const std::vector<Selectable*>& allSelectables();

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool IsInteractable() const;
    Transition transition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; }
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g);
    ColorBlock colors() const;
    void SetColors(const ColorBlock& c);
    Navigation navigation() const;
    void SetNavigation(const Navigation& n);

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }

    // Makes this the event system's selected object.
    virtual void Select();

    // The selectable a move in that direction goes to (nullptr for none).
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // The nearest interactable selectable from this one's edge in a world
    // direction (the automatic navigation).
    Selectable* FindSelectable(const glm::vec3& direction) const;

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~Selectable() override;

protected:
    Selectable() = default;
    // Shows a state (the colour tint of the target graphic).
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant = false);

private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    Ref<Graphic> targetGraphic_;
    Color normalColor_ = ColorBlock{}.normalColor;
    Color highlightedColor_ = ColorBlock{}.highlightedColor;
    Color pressedColor_ = ColorBlock{}.pressedColor;
    Color selectedColor_ = ColorBlock{}.selectedColor;
    Color disabledColor_ = ColorBlock{}.disabledColor;
    float colorMultiplier_ = 1.0f;
    float fadeDuration_ = 0.1f;
    Navigation::Mode navigationMode_ = Navigation::Mode::Automatic;
    bool wrapAround_ = false;
    Ref<Selectable> selectOnUp_;
    Ref<Selectable> selectOnDown_;
    Ref<Selectable> selectOnLeft_;
    Ref<Selectable> selectOnRight_;

    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
};

} // namespace engine
