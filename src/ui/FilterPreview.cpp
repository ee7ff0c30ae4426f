/*
 * Registers the component by name as a side effect of initialising a constant.
 */
#include "ui/FilterPreview.h"

#include "engine/scene/ComponentRegistry.h"

namespace korvan {

namespace {
const bool FilterPreviewRegistered = (engine::ComponentRegistry::Register<FilterPreview>("FilterPreview"), true);
}

} // namespace korvan
