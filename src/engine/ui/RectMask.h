#pragma once

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Mask.h"

namespace engine {

// Clips the children to the object's rectangle, shrunk by a padding
// (left, bottom, right, top, in canvas units); needs no graphic.
class RectMask : public Component, public IClipper {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("padding", &RectMask::padding_);
    }

    glm::vec4 padding() const { return padding_; }
    void SetPadding(const glm::vec4& p) { padding_ = p; }

    Rect ClipRectOnScreen() const override;

private:
    glm::vec4 padding_{0.0f};
};

} // namespace engine
