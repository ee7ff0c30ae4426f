#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/SeededRandom.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
}

namespace korvan {

class WorldSection;

// Fills a section's pickup markers when the section is generated: a coin on
// every "Coins/CoinSlot_N" and, on "Powerups/PowerupSlot", one pickup drawn
// with the section's generator from the powerup pickups and the crash-effect
// pickup. The pickups are made once per section instance (from the pickup
// templates) and switched on again at every generation, so a pooled section
// brings its collected coins back.
class SectionPickups : public engine::Component {
public:
    std::string coinTemplate = "Korvan/Pickups/Coin";
    std::vector<std::string> slotTemplates = {"Korvan/Pickups/Powerup_Repel", "Korvan/Pickups/Powerup_Magnet",
                                              "Korvan/Pickups/Powerup_Shrink", "Korvan/Pickups/Powerup_Shield",
                                              "Korvan/Pickups/CrashEffectPickup"};
    // The chance that the powerup slot holds a pickup at all.
    float slotChance = 0.5f;

    std::vector<engine::GameObject*> coins;
    std::vector<engine::GameObject*> slotPickups;
    engine::GameObject* placed = nullptr;

    static void RegisterFields(engine::ComponentFields<SectionPickups>& f)
    {
        f.Field("coinTemplate", &SectionPickups::coinTemplate);
        f.Field("slotTemplates", &SectionPickups::slotTemplates);
        f.Field("slotChance", &SectionPickups::slotChance);
    }

    void Generate(const std::shared_ptr<engine::SeededRandom>& rng);
    void TearDown();

    void OnEnable() override;

private:
    void Build();
    WorldSection* section_ = nullptr;
    bool built_ = false;
    bool attached_ = false;
};

} // namespace korvan
