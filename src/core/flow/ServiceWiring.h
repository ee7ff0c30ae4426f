#pragma once

namespace korvan {

// Connects the process-wide services of the subsystems to each other at
// start-up: the hooks through which the core asks the item data sets, the
// theme and season set-up. Each step runs once per process; later calls do
// nothing.
class ServiceWiring {
public:
    // Everything that must stand before the first scene.
    static void WireAtStartup();
    static bool IsWired();
};

} // namespace korvan
