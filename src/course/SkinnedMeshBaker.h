#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Merges the rigid parts (mesh renderers) under its skinned renderer's root
// bone into one skinned mesh when it starts: part i becomes bone i, so the
// parts keep moving with their nodes but draw as one mesh.
class SkinnedMeshBaker : public engine::Component {
public:
    void Start() override;
};

} // namespace korvan
