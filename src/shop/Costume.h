#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

#include <optional>

#include "shop/CharacterDataSet.h"
#include "shop/GameItemLoadable.h"

namespace engine {
class Animator;
class GameObject;
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace korvan {

// The rider's costume: four body parts, each worn from any costume of the
// rider's character. As a component on a rider body it skins the body's
// four part meshes ("MESH_Head", ...) with the parts of costume models,
// rebinding each part to the body's own bones by name, and swaps the face.
class Costume : public engine::Component {
public:
    enum BodyPart : int32_t { Head = 0, Torso = 1, Legs = 2, Feet = 3, All = 4 };
    static constexpr int32_t PART_COUNT = 4;
    static constexpr const char* PART_NAMES[PART_COUNT] = {"Head", "Torso", "Legs", "Feet"};
    static constexpr std::array<const char*, 15> boneNames = {
        "Head", "MiddleSpine", "UpperArmLeft", "LowerArmLeft", "HandLeft", "UpperArmRight", "LowerArmRight",
        "HandRight", "Pelvis", "UpperLegLeft", "LowerLegLeft", "UpperLegRight", "LowerLegRight", "FootLeft",
        "FootRight"};
    // CrashEffect::Type None: the costume grants no crash effect.
    static constexpr int32_t NO_CRASH_EFFECT = -1;

    // One costume: one set of the four parts for one character. Its ID is
    // the store product id that sells it.
    //
    //   {"ID": "m.xmas1", "active": true, "label": "...", "fileName": "Xmas1",
    //    "character": "Zuda" or 0, "folderName": "Costumes", "winnable": true,
    //    "crashEffect": -1 or "HamsterBall" | "LowGravity" | "RocketPack" | "BombBoost"}
    struct Data : GameItemLoadable {
        CharacterDataSet::Character character = CharacterDataSet::Zuda;
        std::string folderName = "Costumes";
        // May be given by presents and prize wheels.
        bool winnable = true;
        // The crash effect the whole costume grants (CrashEffect::Type).
        int32_t crashEffect = NO_CRASH_EFFECT;

        int32_t characterIndex() const { return static_cast<int32_t>(character); }
        // folderName + "/" + the character's name ("Costumes/Zuda").
        std::string ModelFolder() const;
        // The template holding the four skinned part meshes in part order.
        engine::GameObject* LoadObject() const { return GameItemLoadable::LoadObject(ModelFolder()); }
        using GameItemLoadable::LoadObject;

        // The part-th skinned mesh of a fresh instance of the costume's
        // model (hierarchy order); the instance is destroyed at the end of
        // the frame, so the renderer's mesh, bones and material stay
        // readable until then. nullptr when the model or the part is missing.
        engine::SkinnedMeshRenderer* GetSkin(int32_t part) const;

        void Read(const nlohmann::ordered_json& entry) override;
    };

    // Body bones by name; set up once it exists.
    std::optional<std::map<std::string, engine::Transform*>> bones;
    std::array<engine::SkinnedMeshRenderer*, 5> partRenderers{};
    engine::GameObject* face = nullptr;
    int32_t faceIndex = -1;
    std::array<int32_t, PART_COUNT> selection{};
    // Load the saved costume whenever enabled.
    bool loadSelf = false;

    void Setup();
    void LoadSavedCostume();
    void LoadCostume(const std::vector<int32_t>& costumeParts);
    void SetCostume(int32_t index, int32_t part);
    void SetCostume(const std::vector<int32_t>& costumeIndices);
    // Puts a source part mesh on one part renderer, bound to this body's bones.
    void SkinPart(int32_t part, const engine::SkinnedMeshRenderer& skin);
    void SetFace(int32_t characterIndex);
    // Animates the face with an animation set (a path below the resource
    // root): the head takes an animator playing it, and a face switcher for
    // the set's expressions. The head's animator, or null without a head or
    // with a set that does not load.
    engine::Animator* SetFaceController(const std::string& controller);
    // The crash effect of a costume worn on all four parts; -1 otherwise.
    int32_t GetCrashEffect() const;
    // Merges the four worn parts into one skinned mesh ("CostumeBake") on
    // the body's "MESH_Bake" renderer, bound to the parts' bones in part
    // order, and hides the parts. False (nothing changed) without that
    // renderer or without any part mesh.
    bool Bake();

    // An instance of the model at a resource path (without extension).
    static engine::GameObject* LoadModel(const std::string& path);

    void OnEnable() override;
};

} // namespace korvan
