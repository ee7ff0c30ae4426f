/*
 * Registers PathNode under its name during static initialisation.
 */
#include "world/PathNode.h"

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<PathNode>("PathNode"), true);
}
} // namespace korvan
