#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "screens/SelectionScreen.h"

namespace korvan {

// The costume picker (the Me screen's first tab): four carousels, head,
// torso, legs and feet, over the selected rider's costumes, so parts of
// different costumes mix. Owned parts are equipped with Use; missing parts
// cost 125 coins each; a whole costume can be bought in the store. Parts
// beside the base's: "Selection/LastSet", "Selection/NextSet",
// "Selection/Randomize", "Preview/CharacterToggle", "Preview/CrashEffects"
// (its "Text"), "Preview/PackInfo" (its "Text"), "Preview/Options/CoinBuy",
// "Preview/Options/CashBuy" (their prices under "BG/Text") and
// "Preview/Options/Use".
class CostumeScreen : public SelectionScreen {
public:
    static constexpr int32_t PART_COST = 125;
    static constexpr int PART_COUNT = 4;
    static std::array<int32_t, 4> openTo;

    static void OpenTo(const std::array<int32_t, 4>& selection, bool openScreen);
    static void OpenTo(int32_t setIndex, bool openScreen);

    std::array<std::vector<int32_t>, 2> characterPartSets;
    int leadingPart = 0;

    void SetCharacter(int32_t index);
    void CycleCostume(int direction);
    bool CheckSelectionOverride();
    void CheckRandomizeAvaliability();
    int32_t leadingIndex() const;
    int32_t selectedCostumeSetIndex() const;
    std::function<void()> GetShopReturnAction() const;
    void BuyWithCoins();
    void BuyWithCash();
    void Exit(bool save);
    // The parts not owned glow on the preview while `on`.
    void TogglePurchaseSelectionHint(bool on);
    // The preview's dressed body (drawn live), or null.
    engine::GameObject* doll() const { return doll_.Get(); }

    void Awake() override;
    void Enabled() override;
    void OrderSets() override;
    bool IsAvaliable(int32_t index, int part) const override;
    void SetAvailable(int32_t index, int part) override;
    int32_t GetEquipped(int part) const override;
    void SetEquipped(int32_t index, int part) override;
    int32_t GetSelectionCost() const override;
    std::string SelectedProductsID() const override;
    void FocusOn(int part) override;
    void Buy() override;
    void UpdateDoll() override;
    void UpdateState() override;
    std::optional<std::vector<std::string>> GetProducts() const override;
    std::string PreviewName(int part) const override;

protected:
    std::string ItemLabel(int part, int32_t index) const override;

private:
    void SetAll(int32_t position);
    engine::Button* randomizeBtn_ = nullptr;
    engine::Button* useBtn_ = nullptr;
    engine::Button* prevBtn_ = nullptr;
    engine::Button* nextBtn_ = nullptr;
    engine::Button* coinBuy_ = nullptr;
    engine::Button* cashBuy_ = nullptr;
    engine::Text* coinPrice_ = nullptr;
    engine::Text* cashPrice_ = nullptr;
    engine::Text* characterText_ = nullptr;
    engine::GameObject* crashEffectObj_ = nullptr;
    engine::Text* crashEffectMessage_ = nullptr;
    engine::GameObject* packNoteObj_ = nullptr;
    engine::Text* packNoteLabel_ = nullptr;
    engine::Ref<engine::GameObject> doll_;
};

} // namespace korvan
