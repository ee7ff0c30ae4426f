#pragma once

#include "engine/animation/Gradient.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class MeshFilter;
}

namespace korvan {

// A vertical colour strip, one row of two vertices per colour key of its
// gradient (a unit square from y = -0.5 to 0.5 for keys at 0 and 1), made
// the mesh of its object's mesh filter.
class MeshGradient : public engine::Component {
public:
    engine::MeshFilter* meshFilter = nullptr;
    engine::Gradient gradient;

    static void RegisterFields(engine::ComponentFields<MeshGradient>& f)
    {
        f.Field("gradient", &MeshGradient::gradient);
    }

    void ApplyColorGradient(const engine::Gradient& g);

    void Awake() override;
};

} // namespace korvan
