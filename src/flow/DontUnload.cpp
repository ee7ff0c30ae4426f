/*
 * Marks its own object, in Start, to outlive scene loads.
 */
#include "flow/DontUnload.h"

#include "engine/scene/Object.h"

namespace korvan {

void DontUnload::Start()
{
    engine::Object::DontDestroyOnLoad(gameObject());
}

} // namespace korvan
