#pragma once

namespace korvan {

// Makes the world's components known by name, for templates.
void RegisterWorldComponents();

// Installs the world's side of the rider's hooks: the coin and crash-effect
// pickup handlers, the coin fly-in of a collected coin, the crash effects of
// a crash and the powerups' cancel on a crash. Safe to call again.
void InstallWorldHooks();
// Clears what InstallWorldHooks installed.
void UninstallWorldHooks();

} // namespace korvan
