#pragma once

#include <cstdint>

namespace engine {

// Which GL context GPU copies belong to. Meshes and textures can outlive
// the context (they are shared with game code), so their GPU handles free
// GL objects only while the context that made them is still current;
// after it is gone they just forget them.
class GlContext {
public:
    // A new context became current (the window made one): returns its id.
    static uint64_t Begin();
    // The context is about to be destroyed.
    static void End();
    // The id of the live context, 0 when none.
    static uint64_t current();
    static bool IsLive(uint64_t id) { return id != 0 && id == current(); }
};

} // namespace engine
