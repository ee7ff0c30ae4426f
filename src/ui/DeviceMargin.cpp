/*
 * Turns the screen's safe insets into offsets on UI rectangles. ApplyMargins reads the insets and
 * scales them to canvas units, OffsetsFor adapts them to each rectangle's anchors, and the
 * listener masks out unwanted edges before writing. Awake collects the child elements, so it has
 * to run before the first ApplyMargins in Start; orientation events repeat the pass between
 * OnEnable and OnDisable.
 */
#include "ui/DeviceMargin.h"

#include "core/Global.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/DeviceMarginElement.h"
#include "ui/DeviceOrientation.h"

namespace korvan {

std::function<std::array<float, 4>()> DeviceMargin::safeMargins = [] { return Global::GetSafeMargins(); };

void DeviceMargin::Listener::Set(const std::array<float, 4>& offsets)
{
    engine::RectTransform* r = rect.Get();
    if (!r)
        return;
    // The untouched offsets are recorded once, before the first write; recording them later would
    // take in an inset already applied.
    if (!setup) {
        startMin = r->offsetMin();
        startMax = r->offsetMax();
        setup = true;
    }
    std::array<float, 4> o = offsets;
    // Constraints of 5 (bits 0 and 2) keep left and right and zero bottom and top.
    for (int i = 0; i < 4; ++i) {
        if ((constraints & (1 << i)) == 0)
            o[static_cast<size_t>(i)] = 0.0f;
    }
    r->SetOffsetMin(startMin + glm::vec2(o[0], o[1]));
    r->SetOffsetMax(startMax - glm::vec2(o[2], o[3]));
}

void DeviceMarginElement::RegisterFields(engine::ComponentFields<DeviceMarginElement>& f)
{
    f.Field("constraints", &DeviceMarginElement::constraints);
}

void DeviceMarginElement::Init()
{
    listener.rect = GetComponent<engine::RectTransform>();
    // Zero in the scene means "not set", so constraints already on the listener survive.
    if (constraints != 0)
        listener.constraints = constraints;
}

void DeviceMargin::Awake()
{
    targetCanvas_ = GetComponent<engine::Canvas>();
    childElements_.clear();
    for (DeviceMarginElement* element : gameObject()->GetComponentsInChildren<DeviceMarginElement>(true)) {
        element->Init();
        childElements_.emplace_back(element);
    }
}

std::vector<DeviceMargin::Listener*> DeviceMargin::childListeners() const
{
    // The pointers lead into the elements themselves, so they are valid only as long as those
    // elements exist.
    std::vector<Listener*> out;
    for (const auto& element : childElements_) {
        if (element)
            out.push_back(&element->listener);
    }
    return out;
}

void DeviceMargin::Start()
{
    ApplyMargins();
}

void DeviceMargin::OnEnable()
{
    engine::Ref<DeviceMargin> self(this);
    orientationToken_ = DeviceOrientation::onOrientationChanged.Subscribe([self](int orientation) {
        if (self)
            self->UpdateSafeArea(orientation);
    });
}

void DeviceMargin::OnDisable()
{
    DeviceOrientation::onOrientationChanged.Unsubscribe(orientationToken_);
    orientationToken_ = 0;
}

void DeviceMargin::UpdateSafeArea(int)
{
    ApplyMargins();
}

void DeviceMargin::ApplyMargins()
{
    std::array<float, 4> m = safeMargins ? safeMargins() : std::array<float, 4>{0, 0, 0, 0};
    // Without a canvas the scale is one half, so a 60-pixel inset becomes 30 units, the same as
    // with a scale factor of 2.
    float s = 0.5f;
    if (engine::Canvas* canvas = targetCanvas_.Get())
        s = 1.0f / canvas->scaleFactor();
    for (float& v : m)
        v *= s;
    Set(m);
}

std::array<float, 4> DeviceMargin::OffsetsFor(const std::array<float, 4>& m, glm::vec2 anchorMin, glm::vec2 anchorMax)
{
    const float L = m[0], R = m[1], B = m[2], T = m[3];
    const float ex = 1.0f - (anchorMax.x - anchorMin.x);
    const float ey = 1.0f - (anchorMax.y - anchorMin.y);
    // Input order is left, right, bottom, top; output order is left, bottom, right, top. With x
    // anchors 0 to 1, ex is 0 and the edges move in by L and R. With both x anchors at 0, ex is 1
    // and the result is L and -L, which shifts the rectangle by L without resizing it.
    return {
        L * (1.0f - anchorMin.x) - R * anchorMax.x * ex,
        B * (1.0f - anchorMin.y) - T * anchorMax.y * ey,
        R * anchorMax.x - L * (1.0f - anchorMin.x) * ex,
        T * anchorMax.y - B * (1.0f - anchorMin.y) * ey,
    };
}

void DeviceMargin::SetOne(Listener& listener, const std::array<float, 4>& margins)
{
    engine::RectTransform* r = listener.rect.Get();
    if (!r)
        return;
    listener.Set(OffsetsFor(margins, r->anchorMin(), r->anchorMax()));
}

void DeviceMargin::Set(const std::array<float, 4>& margins)
{
    for (Listener& l : listeners)
        SetOne(l, margins);
    for (auto& element : childElements_) {
        if (element)
            SetOne(element->listener, margins);
    }
}

} // namespace korvan
