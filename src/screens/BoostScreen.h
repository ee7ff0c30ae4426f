#pragma once

#include <cstdint>
#include <vector>

#include "ui/UIScreen.h"

namespace engine {
class Button;
class GameObject;
class Text;
} // namespace engine

namespace korvan {

class PowerupData;

// The powerup upgrades (the Me screen's third tab): one stub per timed
// powerup under "Selection/Items" (template "Stub": "Info/Name",
// "Info/Level"), the selected one in "Focus" with "Info/Description",
// the level pips ("Info/Levels": every child but the first, its "Full"),
// "Upgrade" (price at "BG/Content/Text") and "Maxed". An upgrade from
// level L costs 100 × 2^(L − 1) coins, up to level 5.
class BoostScreen : public UIScreen {
public:
    static constexpr int32_t MAX_LEVEL = 5;
    static int32_t openTo;
    int32_t UPGRADE_PRICE = 100;

    struct PowerupStub {
        engine::GameObject* root = nullptr;
        engine::Text* name = nullptr;
        engine::Text* level = nullptr;
        void Fill(const PowerupData& data) const;
    };
    struct PowerupFocus {
        engine::Text* description = nullptr;
        std::vector<engine::GameObject*> levels;
        void Fill(const PowerupData& data) const;
    };

    std::vector<PowerupStub> powerupStubs;
    PowerupFocus powerupFocus;
    int32_t selectedIndex = -1;
    engine::GameObject* upgradeBtnObj = nullptr;
    engine::GameObject* maxedObj = nullptr;
    engine::Text* upgradePrice = nullptr;

    // The price of the next upgrade of a powerup at `level`.
    static int32_t PriceAt(int32_t basePrice, int32_t level);
    void FocusOn(int32_t index);
    void UpdateState();
    void Buy();
    int32_t GetUpgradePrice() const;

    void Awake() override;
    void Enabled() override;
};

} // namespace korvan
