#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "shop/ItemPreviewObject.h"

namespace engine {
class GameObject;
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace korvan {

class Costume;

// The preview of one costume part ("Head", "Torso", "Legs", "Feet") or of
// a whole costume ("Costume", part type All): a rider body under "Model"
// wearing the costume's part (the others hidden) through its `Costume`.
// A head or whole costume wears its character's face.
class CostumePreviewObj : public ItemPreviewObject {
public:
    static void RegisterFields(engine::ComponentFields<CostumePreviewObj>& f);

    // Costume::BodyPart: one part, or All.
    int32_t partType = 4;
    std::vector<engine::SkinnedMeshRenderer*> skinRenderers;
    std::map<std::string, engine::Transform*> bones;
    // The face objects of the body (the character's face is worn on them).
    std::vector<engine::GameObject*> facePlates;

    void Initialize() override;
    void Skin(int32_t index) override;

private:
    Costume* costume_ = nullptr;
};

} // namespace korvan
