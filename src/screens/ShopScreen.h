#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Event.h"
#include "shop/StoreManager.h"
#include "ui/UIScreen.h"

namespace engine {
class Button;
class GameObject;
class RawImage;
class Text;
} // namespace engine

namespace korvan {


// The shop list: one row per shop item (coin packs, key packs, the
// doublers, ad removal) with the store's price, bought through the
// purchase manager; a row whose item is owned or has no price is hidden.
// The valid purchase packs follow as rows that open the pack screen.
// Parts: "Header/Back", "Scroll View/Viewport/Content" whose first child is
// the row template ("Text/Name", "Text/Description", "Icon", "Buy" with
// "Buy/BG/Text"), "Scroll View/Loading", "TransactionStatus" with "Text".
class ShopScreen : public UIScreen {
public:
    struct ShopItemObject {
        engine::GameObject* row = nullptr;
        engine::Text* name = nullptr;
        engine::Text* description = nullptr;
        engine::Text* price = nullptr;
        engine::RawImage* icon = nullptr;
        engine::Button* buy = nullptr;
    };

    // Where Back goes instead of the home page, once.
    static std::function<void()> fromShopTransitionOverride;

    std::vector<std::string> shopItems; // product ids, in asset order
    std::vector<ShopItemObject> shopItemObjects;
    std::vector<std::optional<std::string>> prices;
    // The valid packs' rows (after the items), rebuilt at each show.
    std::vector<std::string> packRows;
    engine::GameObject* shopListObj = nullptr;
    engine::GameObject* loadingObj = nullptr;
    std::optional<std::string> transactionProduct;
    engine::GameObject* transactionStatusObj = nullptr;
    engine::Text* transactionStatusText = nullptr;

    void StartTransaction(const std::string& product);
    void Back();
    void UpdateRows();

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void Update() override;

private:
    ShopItemObject MakeRow(engine::GameObject* row);
    void ShowPacks();
    void LayOut();
    void OnTransactionUpdate(const std::string& product, StoreManager::SKPaymentTransactionState state);
    void ShowStatus(const char* key);
    engine::EventToken token_{};
    bool subscribed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::GameObject* template_ = nullptr;
    glm::vec2 origin_{0.0f};
    float rowStep_ = 80.0f;
    std::vector<ShopItemObject> packObjects_;
};

} // namespace korvan
