#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Rect.h"

namespace engine {

// Something that clips the graphics below its object to a rectangle of the
// screen (the canvases ask every enabled clipper above a graphic).
class IClipper {
public:
    virtual ~IClipper() = default;
    // The clip rectangle in screen pixels.
    virtual Rect ClipRectOnScreen() const = 0;
    // Whether the object's own graphic is still drawn.
    virtual bool showsOwnGraphic() const { return true; }
};

// Clips the children to the rectangle of the object's graphic. The graphic
// itself is drawn only with showMaskGraphic (it still takes ray casts).
// Clipping is by the screen-aligned bounds of the rectangle.
class Mask : public Component, public IClipper {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("showMaskGraphic", &Mask::showMaskGraphic_);
    }

    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool v) { showMaskGraphic_ = v; }

    Rect ClipRectOnScreen() const override;
    bool showsOwnGraphic() const override { return showMaskGraphic_; }

private:
    bool showMaskGraphic_ = true;
};

// Screen-aligned bounds of an object's rectangle in screen pixels.
Rect ScreenBoundsOf(const Component& onObject);

} // namespace engine
