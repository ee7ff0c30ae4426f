#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Gives the renderer on its object the scrolled material `materialIndex` of
// the MaterialScrollController, when one exists (on enable and at start, so
// a pooled object placed before the controller still gets it).
class GetScrollMaterial : public engine::Component {
public:
    int materialIndex = 0;

    static void RegisterFields(engine::ComponentFields<GetScrollMaterial>& f)
    {
        f.Field("materialIndex", &GetScrollMaterial::materialIndex);
    }

    // True when the renderer took a scrolled material.
    bool Apply();

    void OnEnable() override { Apply(); }
    void Start() override { Apply(); }
};

} // namespace korvan
