#pragma once

#include <vector>

#include "core/GameData.h"
#include "core/ParameterSelectObject.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

// Selections that follow the rider chosen in the player data: `zuda` is the
// value for rider 0, `ruriz` the one for rider 1.
class CharacterSelectObject : public ParameterSelectObject {
public:
    template <class T>
    class CharacterSelection : public Selection<T> {
    public:
        T zuda{};
        T ruriz{};

        int GetParameterResult() const override { return GameData::GetCharacter(); }
        std::vector<T> GetObjects() const override { return {zuda, ruriz}; }
    };

    // The intro sequence's rider faces.
    using SceneObjects = CharacterSelection<std::vector<engine::Ref<engine::GameObject>>>;
    // The rider head's face meshes, by the engine's mesh handle type.
    template <class Mesh>
    using Meshes = CharacterSelection<std::vector<Mesh>>;
};

} // namespace korvan
