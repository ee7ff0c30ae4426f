/*
 * Answers which UI roles a component plays as a bit mask, testing each role by dynamic_cast the
 * first time a type is seen and reading a map after that. The map and the last answer are function
 * statics without a lock, so calls must not overlap on different threads.
 */
#include "engine/ui/UiComponentKinds.h"

#include <unordered_map>

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/Mask.h"

namespace engine {

uint32_t UiComponentKinds::Of(const Component& c)
{
    static std::unordered_map<const ComponentType*, uint32_t> kinds;
    static const ComponentType* lastType = nullptr;
    static uint32_t lastKinds = 0;
    const ComponentType* type = &c.type();
    // Runs of components of one type skip the map lookup. The first call cannot match, since
    // lastType starts null.
    if (type == lastType)
        return lastKinds;
    auto it = kinds.find(type);
    if (it == kinds.end()) {
        // The dynamic type alone decides what a component can be cast to.
        uint32_t k = 0;
        // The engine:: prefix is needed because Graphic alone names the enumerator here. A Text
        // gets at least Graphic and LayoutElement: 1 | 16 = 17.
        if (dynamic_cast<const engine::Graphic*>(&c))
            k |= Graphic;
        if (dynamic_cast<const engine::CanvasGroup*>(&c))
            k |= CanvasGroup;
        if (dynamic_cast<const IClipper*>(&c))
            k |= Clipper;
        if (dynamic_cast<const engine::Canvas*>(&c))
            k |= Canvas;
        if (dynamic_cast<const ILayoutElement*>(&c))
            k |= LayoutElement;
        if (dynamic_cast<const ILayoutController*>(&c))
            k |= LayoutController;
        if (dynamic_cast<const ILayoutSelfController*>(&c))
            k |= LayoutSelfController;
        if (dynamic_cast<const ILayoutIgnorer*>(&c))
            k |= LayoutIgnorer;
        if (dynamic_cast<const IMeshModifier*>(&c))
            k |= MeshModifier;
        if (dynamic_cast<const IRectChangeReceiver*>(&c))
            k |= RectChangeReceiver;
        it = kinds.emplace(type, k).first;
    }
    lastType = type;
    lastKinds = it->second;
    return lastKinds;
}

} // namespace engine
