#include "screens/CrashScreen.h"

#include "engine/scene/ComponentRegistry.h"

namespace korvan {

namespace {
const bool CrashScreenRegistered = (engine::ComponentRegistry::Register<CrashScreen>("CrashScreen"), true);
}

} // namespace korvan
