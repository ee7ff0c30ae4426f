#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Builds a prop's levels of detail from a naming convention when it first
// starts: renderers whose object name ends in "_LOD1" or "_LOD2" (and is
// longer than five characters) go to that level, every other renderer to
// level 0. With t = min(1, (s × 0.1 + 10) × 0.01), s the largest extent of
// a renderer's bounds, level 0 ends at t × rangeBias of the screen height,
// level 1 at a fifth of that, level 2 shows down to any size.
class LodFilter : public engine::Component {
public:
    static constexpr int numLods = 3;

    float rangeBias = 1.0f;

    static void RegisterFields(engine::ComponentFields<LodFilter>& f) { f.Field("rangeBias", &LodFilter::rangeBias); }

    // The detail level a renderer's object name asks for (0 for plain names).
    static int LevelOfName(const std::string& name);
    void Start() override;
};

} // namespace korvan
