#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Event.h"
#include "shop/PurchasePacks.h"
#include "shop/StoreManager.h"
#include "ui/UIScreen.h"

namespace engine {
class Button;
class GameObject;
class RawImage;
class Text;
} // namespace engine

namespace korvan {

// One purchase pack: a tile per contained item (costumes, special boards,
// trucks, decks, graphics, packs, in that order) that opens its picker,
// and Buy for the pack's store product. A pack whose items are all owned
// says so and offers no Buy. Parts: "Back", "Buy" (price in "Buy/Text"),
// "Header/Text" (the pack's title), "TransactionStatus" with a text child,
// and the tile template "Tiles/Tile" ("ItemRender", "Name").
class PackScreen : public UIScreen {
public:
    struct PackItem {
        enum class Type { Costume = 0, SpecialBoard = 1, Trucks = 2, Deck = 3, Graphic = 4, Pack = 5, Invalid = 6 };
        Type type = Type::Invalid;
        std::string ID;
        std::string label;
        int32_t itemIndex = -1;
        int64_t price = -1;
        bool IsUnlocked() const;
        std::string partLabel() const;
    };

    static PurchasePacks::PackRef showMe;
    static void LoadAndShow(PurchasePacks::PackRef pack);
    // The link command that opens a pack: "<scheme>://pack/<pack product id>".
    static constexpr const char* DEEPLINK_COMMAND = "pack";
    static void RegisterDeeplinkHandlers();
    // Opens the pack screen on the pack of that product id when the pack is
    // offered now (inside its window); false, with a log line, otherwise.
    static bool HandlePackLink(const std::string& packProductId);
    static int32_t PackTypeToBoardPart(PackItem::Type type);
    // The pack's contents by type, then by data-set order; unknown ids dropped.
    static std::vector<PackItem> Contents(const PurchasePacks::Pack& pack);

    PurchasePacks::PackRef currentPack;
    std::vector<PackItem> packContents;
    int64_t packPrice = -1;
    bool isTransacting = false;
    engine::GameObject* transactionStatus = nullptr;
    engine::Text* transactionStatusText = nullptr;
    engine::Button* backButton = nullptr;
    engine::Button* buyButton = nullptr;

    void Show(PurchasePacks::PackRef pack);
    void OnBuy();
    void CloseScreen();
    void UpdateState();

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Tile {
        engine::GameObject* root = nullptr;
        engine::Button* button = nullptr;
        engine::RawImage* image = nullptr;
        engine::Text* name = nullptr;
    };
    void OnTransactionUpdate(const std::string& product, StoreManager::SKPaymentTransactionState state);
    void ShowStatus(const char* key);
    std::vector<Tile> tiles_;
    engine::EventToken token_{};
    bool subscribed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvan
