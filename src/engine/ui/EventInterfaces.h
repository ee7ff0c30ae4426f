/*
 * Stamps out one small interface per UI event from a single macro. Each has a pure virtual method
 * for the component to implement and a static Dispatch, which gives generic senders such as
 * ExecuteEvents one signature whatever data the event carries.
 */
#pragma once

#include "engine/ui/AxisEventData.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

// The UI events, each answered by components implementing its interface
// (ExecuteEvents sends them). Each interface says how it is called.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

// Virtual inheritance gives a component that implements several handlers a single
// IEventSystemHandler base. Dispatch casts without a run-time check, so the sender must pass the
// data type named for the event: sending IDragHandler a plain BaseEventData would be undefined
// behaviour.
#define KORVAN_UI_HANDLER(Interface, Method, Data)                                                                     \
    class Interface : public virtual IEventSystemHandler {                                                            \
    public:                                                                                                            \
        virtual void Method(Data& eventData) = 0;                                                                      \
        static void Dispatch(Interface& handler, BaseEventData& eventData) { handler.Method(static_cast<Data&>(eventData)); } \
    };

// The third argument fixes what the sender must supply. Where it is BaseEventData, the cast in
// Dispatch changes nothing and event data of a derived type will do as well.
KORVAN_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
KORVAN_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
KORVAN_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
KORVAN_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
KORVAN_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
KORVAN_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
KORVAN_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
KORVAN_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
KORVAN_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
KORVAN_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
KORVAN_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
KORVAN_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
KORVAN_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
KORVAN_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
KORVAN_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
KORVAN_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
KORVAN_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)

#undef KORVAN_UI_HANDLER

} // namespace engine
