#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "screens/SelectionScreen.h"

namespace korvan {

// The board picker (the Me screen's second tab): carousels for the deck,
// trucks, graphic and special board, in two modes. The standard mode
// combines a deck, trucks and a graphic at 300 coins per part not owned;
// the special mode picks a whole special board (1500 coins, or the store),
// which carries a powerup. "Preview/Workshop" and "Preview/Import" switch
// the modes; "Preview/BoardPowerups" names the special board's powerup.
class BoardScreen : public SelectionScreen {
public:
    static constexpr int32_t PART_COST = 300;
    static constexpr int SPECIAL = 3;
    static std::array<int32_t, 4> openTo;
    int32_t SPECIALBOARD_COST = 1500;

    static void OpenToStandard(const std::vector<std::pair<int32_t, int32_t>>& selections);
    static void OpenToSpecial(int32_t index);

    // The preview board's scale: boards whose truck span is the average
    // length or shorter show at boardScaleMax, longer ones shrink toward
    // boardScaleMin, so long and short boards look alike.
    float averageBoardLength = 0.44f;
    float boardScaleMin = 0.6f;
    float boardScaleMax = 1.0f;
    // The preview's framed size at boardScaleMax (world units).
    static constexpr float FRAME_SIZE = 1.1f;
    // The preview board's uniform scale and position along its length for
    // a deck's truck offsets.
    float PreviewScale(float frontTruckOffset, float rearTruckOffset) const;
    static float PreviewShift(float frontTruckOffset, float rearTruckOffset);

    bool specialMode = false;
    bool canRandomizeStandard = false;
    bool canRandomizeSpecial = false;

    void ShowSpecialBoards(bool on);
    void UpdateShowSpecialRandomize();
    void CycleSpecialBoard(int direction);
    int32_t GetSpecialBoardIndex() const;
    std::function<void()> GetShopReturnAction() const;
    void BuyWithCoins();
    void BuyWithCash();
    void Exit(bool save);
    // The parts not owned glow on the preview while `on` (standard mode).
    void TogglePurchaseSelectionHint(bool on);
    engine::GameObject* doll() const { return doll_.Get(); }

    void Awake() override;
    void Enabled() override;
    void Randomize() override;
    bool IsAvaliable(int32_t index, int part) const override;
    void SetAvailable(int32_t index, int part) override;
    int32_t GetEquipped(int part) const override;
    void SetEquipped(int32_t index, int part) override;
    bool IsSelectionEquipped() const override;
    bool IsSelectionAvaliable() const override;
    int32_t GetSelectionCost() const override;
    std::string SelectedProductsID() const override;
    void FocusOn(int) override {}
    void Buy() override;
    void UpdateDoll() override;
    void UpdateState() override;
    std::optional<std::vector<std::string>> GetProducts() const override;
    std::string PreviewName(int part) const override;

protected:
    std::string ItemLabel(int part, int32_t index) const override;

private:
    engine::Button* randomizeBtn_ = nullptr;
    engine::Button* useBtn_ = nullptr;
    engine::Button* prevBtn_ = nullptr;
    engine::Button* nextBtn_ = nullptr;
    engine::Button* coinBuy_ = nullptr;
    engine::Button* cashBuy_ = nullptr;
    engine::Text* coinPrice_ = nullptr;
    engine::Text* cashPrice_ = nullptr;
    std::array<engine::GameObject*, 2> categoryTabs_{};
    engine::GameObject* powerupObj_ = nullptr;
    engine::Text* powerupMessage_ = nullptr;
    engine::GameObject* packNoteObj_ = nullptr;
    engine::Text* packNoteLabel_ = nullptr;
    engine::Ref<engine::GameObject> doll_;
};

} // namespace korvan
