#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "core/DataSetItem.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "shop/GameItemLoadable.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Transform;
} // namespace engine

namespace korvan {

// The rider's board: a deck, trucks and a graphic, or one special board.
// Pictures and materials are named by their resource paths. As a component
// on a board object it builds the board from a deck model (under its child
// "Deck"), a trucks model with "Front" and "Rear" nodes (under "Trucks") and
// the graphic painted on both.
class BoardSkin : public engine::Component {
public:
    // The board part types, as the player data's board operations take them.
    enum PartType : int32_t { Deck = 0, Trucks = 1, Graphic = 2 };
    static constexpr int32_t PART_COUNT = 3;

    //   {"ID", "active", "label", "fileName", "tier", "folderName": "Boards/Decks",
    //    "frontFootOffset", "rearFootOffset", "frontTruckOffset", "rearTruckOffset",
    //    "height", "winnable": true}
    struct DeckData : GameItemLoadable {
        int32_t tier = 0;
        std::string folderName = "Boards/Decks";
        // Along the board's forward axis: the front foot ahead of the centre,
        // the rear foot behind it.
        float frontFootOffset = 0.0f;
        float rearFootOffset = 0.0f;
        // The trucks ahead of and behind the deck's centre.
        float frontTruckOffset = 0.0f;
        float rearTruckOffset = 0.0f;
        float height = 0.0f;
        bool winnable = true;

        engine::GameObject* LoadObject() const { return GameItemLoadable::LoadObject(folderName); }
        using GameItemLoadable::LoadObject;
        void Read(const nlohmann::ordered_json& entry) override;
    };

    //   {"ID", "active", "label", "fileName", "tier", "folderName": "Boards/Trucks",
    //    "height", "winnable": true}
    struct TruckData : GameItemLoadable {
        int32_t tier = 0;
        std::string folderName = "Boards/Trucks";
        // Height of the trucks and wheels under the deck.
        float height = 0.0f;
        bool winnable = true;

        engine::GameObject* LoadObject() const { return GameItemLoadable::LoadObject(folderName); }
        using GameItemLoadable::LoadObject;
        void Read(const nlohmann::ordered_json& entry) override;
    };

    //   {"ID", "active", "label", "tier", "winnable": true, "texture": "path",
    //    "scaling": [2, 1], "materialOverride": "path"}
    struct GraphicData : DataSetItem {
        int32_t tier = 0;
        bool winnable = true;
        // The picture painted on the deck and the trucks.
        std::string texture;
        glm::vec2 scaling{2.0f, 1.0f};
        std::string materialOverride;

        void Read(const nlohmann::ordered_json& entry) override;
    };

    // A complete board sold or won as one item. Without override IDs its
    // own deck and trucks models lie under folderName + "/" + fileName.
    //
    //   {"ID", "active", "label", "fileName", "winnable": true, "folderName": "Boards/Special",
    //    "deckOverrideID", "truckOverrideID", "graphicOverrideID",
    //    "frontFootOffset": 0.3, "rearFootOffset": 0.3, "frontTruckOffset", "rearTruckOffset",
    //    "deckHeight", "truckHeight", "graphicTexture": "path", "materialOverride": "path",
    //    "powerup": "none" | "shield" | "shrink" | "repel" | "magnet" (or -1 to 3), "tier"}
    struct SpecialBoardData : GameItemLoadable {
        enum Powerup : int32_t { none = -1, shield = 0, shrink = 1, repel = 2, magnet = 3 };

        bool winnable = true;
        std::string folderName = "Boards/Special";
        std::string deckOverrideID;
        std::string truckOverrideID;
        std::string graphicOverrideID;
        float frontFootOffset = 0.3f;
        float rearFootOffset = 0.3f;
        float frontTruckOffset = 0.0f;
        float rearTruckOffset = 0.0f;
        float deckHeight = 0.0f;
        float truckHeight = 0.0f;
        std::string graphicTexture;
        std::string materialOverride;
        Powerup powerup = none;
        int32_t tier = 0;

        // The enumerator's name ("magnet"), which is also the powerup's ID in
        // the powerup data set; empty for none.
        static std::string_view PowerupName(Powerup powerup);

        // The parts the board is built from: the ordinary entry an override
        // ID names (nullopt when that set has no such entry), else an entry
        // made for the board (new each call, in no set: no ID, index 0).
        std::optional<DeckData> GetDeck() const;
        std::optional<TruckData> GetTrucks() const;
        std::optional<GraphicData> GetGraphic() const;

        void Read(const nlohmann::ordered_json& entry) override;
    };

    DeckData deck;
    TruckData trucks;
    GraphicData graphic;
    // Held by pointer: an optional of a nested type with member
    // initialisers cannot be declared inside the enclosing class.
    std::shared_ptr<const SpecialBoardData> specialData;
    engine::Transform* deckRoot = nullptr;
    engine::Transform* trucksRoot = nullptr;
    engine::GameObject* deckObj = nullptr;
    engine::GameObject* trucksObj = nullptr;
    engine::Transform* frontTruck = nullptr;
    engine::Transform* rearTruck = nullptr;
    bool setup = false;
    engine::MeshRenderer* deckGraphic = nullptr;
    std::vector<engine::MeshRenderer*> truckGraphics;
    // Load the saved board whenever enabled.
    bool loadSelf = false;

    // Raised after the skin has rebuilt its deck or trucks (the old part is
    // on its way out): whatever holds the skin's nodes or sizes takes the
    // new ones here. Unset: nothing.
    static engine::Hook<void(BoardSkin&)> partsRebuilt;

    void Setup();
    void LoadSavedBoard();
    void SetSpecialBoard(int32_t index);
    void SetPart(int32_t part, int32_t index);
    void UpdateDeck();
    void UpdateTrucks();
    void UpdateGraphic();
    void DestroyOldPart(engine::GameObject* part);
    engine::GameObject* GetPartRoot(int32_t part) const { return part == Trucks ? trucksObj : deckObj; }

    void OnEnable() override;
};

} // namespace korvan
