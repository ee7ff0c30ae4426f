#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shop/CharacterDataSet.h"
#include "shop/GameItemLoadable.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The rider's costume: four body parts, each worn from any costume of the
// rider's character.
class Costume {
public:
    enum BodyPart : int32_t { Head = 0, Torso = 1, Legs = 2, Feet = 3 };
    static constexpr int32_t PART_COUNT = 4;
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

        void Read(const nlohmann::ordered_json& entry) override;
    };
};

} // namespace korvan
