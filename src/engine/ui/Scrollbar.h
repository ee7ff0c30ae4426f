#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A handle of relative size `size` (0..1) that slides along the bar: its
// value (0..1) is where the handle sits, set by dragging the handle, by
// moves along its direction, or by the scroll view it drives. With
// numberOfSteps above 1 the value snaps to that many steps.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Selectable::RegisterFields(f);
        f.Field("handleRect", &Scrollbar::handleRect_)
            .Field("direction", &Scrollbar::direction_)
            .Field("value", &Scrollbar::value_)
            .Field("size", &Scrollbar::size_)
            .Field("numberOfSteps", &Scrollbar::numberOfSteps_);
    }

    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float value() const;
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return numberOfSteps_; }
    void SetNumberOfSteps(int n);

    UIEvent<float>& onValueChanged() { return onValueChanged_; }

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void OnEnable() override;

private:
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    void Set(float v, bool sendCallback);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);

    Ref<RectTransform> handleRect_;
    Direction direction_ = Direction::LeftToRight;
    float value_ = 0.0f;
    float size_ = 0.2f;
    int numberOfSteps_ = 0;
    glm::vec2 offset_{0.0f}; // pointer to handle centre at the drag's start
    UIEvent<float> onValueChanged_;
};

} // namespace engine
