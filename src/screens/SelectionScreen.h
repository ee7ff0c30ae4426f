#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

class DragInputZone;
class ItemPreviewRack;

// The base of the two item pickers (costumes, boards): one carousel per
// part stepping through an ordered set of item indices, owned items first;
// equipping when every shown part is owned, buying the missing parts with
// coins, or buying an item through the store. Each carousel is the i-th
// child of "Selection/Controls", whose DragInputZone steps it by a drag along
// the row or a tap on its outer thirds and focuses the part on a tap on its
// middle, with "Prev" and "Next" buttons, the item's name in "Label", a
// "Locked" marker (shown item not owned) and a "New"
// marker (owned since this screen was first shown). "PurchaseFeedback"
// with "Text" is the status line; "Preview/Render" shows the selection.
// "Selection/Rack" shows the rack of 3D previews, one row per carousel,
// following the drags (where something draws).
class SelectionScreen : public UIScreen {
public:
    struct SelectionPart {
        std::vector<int32_t> set;
        int32_t index = 0;
        std::function<void()> onIndexUpdate;
        engine::GameObject* root = nullptr;
        engine::Text* label = nullptr;
        engine::GameObject* locked = nullptr;
        engine::GameObject* fresh = nullptr;
        // The row's drag and tap zone (its root's).
        DragInputZone* input = nullptr;

        // The position in the set, with the fraction of a step being dragged.
        float progression() const;
        int32_t currentItem() const { return set.empty() ? -1 : set[static_cast<size_t>(index)]; }
        void SelectItem(int32_t target);
        bool TryCycle(int direction);
        int32_t GetItem(int32_t position) const;
        void SetActive(bool on);
    };

    std::vector<SelectionPart> controls;
    // Null where nothing draws (headless).
    ItemPreviewRack* selectionRack = nullptr;
    PurchasePacks::PackRef currentPack;
    bool isTransacting = false;
    engine::GameObject* transactionStatus = nullptr;
    engine::Text* transactionStatusText = nullptr;
    std::vector<std::string> prices;
    bool pricesRequested = false;

    void Initialize(const std::vector<std::string>& partNames, const std::vector<std::vector<int32_t>>& partSets);
    void UpdateSet(int part, std::vector<int32_t> set);
    int LengthOfSet(int part) const;
    void SelectItem(int part, int32_t item, bool smooth);
    void UpdateOrdering(bool init);
    void SetPartAsEquipped(int part);
    bool IsEquipped(int part) const;
    bool IsPartAvaliable(int part) const;
    PurchasePacks::PackRef GetSelectionPack(const std::string& itemID) const;
    void GoToCurrentPack();
    void CoinsForProductTransaction();
    void StartTransaction();
    void OnTransactionUpdate(const std::string& productIdentifier, StoreManager::SKPaymentTransactionState state);
    void ToggleTransactionStatusText(bool active);
    void ShowStatus(const char* key);
    void RequestPricesFromStore();
    bool HasPrice(int32_t index) const;
    std::optional<std::string> GetPrice(int32_t index) const;

    void Enabled() override;
    void EnableInteraction(bool on) override;
    virtual void Randomize();
    virtual void OrderSets();
    virtual bool IsAvaliable(int32_t index, int part) const = 0;
    virtual void SetAvailable(int32_t index, int part) = 0;
    virtual int32_t GetEquipped(int part) const = 0;
    virtual void SetEquipped(int32_t index, int part) = 0;
    virtual bool IsSelectionEquipped() const;
    virtual bool IsSelectionAvaliable() const;
    virtual int32_t GetSelectionCost() const = 0;
    virtual std::string SelectedProductsID() const = 0;
    virtual void FocusOn(int partIndex) = 0;
    virtual void Buy();
    virtual void UpdateDoll() = 0;
    virtual void UpdateState();
    virtual std::optional<std::vector<std::string>> GetProducts() const = 0;
    // The preview template name of a part (the item preview system's).
    virtual std::string PreviewName(int part) const = 0;

    void OnDisable() override;
    void OnDestroy() override;
    // The rack's picture follows the size its place on the screen has.
    void LateUpdate() override;
    // Shows or hides a carousel with its rack row.
    void SetPartActive(int part, bool on);
    // Slides each part's name with the drag of its row.
    void Update() override;

protected:
    void MakeRack(const std::vector<std::string>& partNames);
    // The markers and labels of every carousel.
    void RefreshControls();
    virtual std::string ItemLabel(int part, int32_t index) const = 0;
    engine::RawImage* previewImage = nullptr;
    // Items that became owned while this screen object lives.
    std::set<std::pair<int, int32_t>> freshItems;
    engine::RawImage* rackPicture_ = nullptr;

private:
    engine::EventToken token_{};
    bool subscribed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvan
