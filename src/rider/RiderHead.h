#pragma once

#include <cstdint>

#include "engine/base/Hook.h"
#include "rider/Head.h"

namespace korvan {

// The rider's head: a face switcher that also puts the chosen character's
// face meshes on the face objects (the two riders share one body rig).
class RiderHead : public Head {
public:
    // Puts character `character`'s mesh for face `face` on the face object
    // (the costume assembly installs it; unset: the faces keep their meshes).
    static engine::Hook<void(engine::GameObject& faceObject, int32_t character, int32_t face)> applyFaceMesh;

    int32_t currentCharacter = -1;

    void SetCharacterFace(int32_t index);

    void Update() override;
};

} // namespace korvan
