#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Text;
class Transform;
class GameObject;
} // namespace engine

namespace korvan {

class TweenSet;

// The trick chain: the titles of the chain's tricks, newest first, with the
// chain's coins; when the chain is finalized the total shows as "+n", is
// paid out (a coin fly-in) after `rewardDelay` and cleared after
// `clearDelay`, real time.
class UITricks : public engine::Component {
public:
    engine::Ref<engine::Text> chainTxt;
    engine::Ref<engine::Text> coinTxt;
    engine::Ref<engine::Text> multiplierTxt;
    engine::GameObject* coinLine = nullptr;
    engine::Ref<engine::Transform> coinSpawn;
    engine::Ref<TweenSet> coinBounce;
    float rewardDelay = 0.5f;
    float clearDelay = 1.0f;
    size_t maxTrickLength = 250;
    float finalizeTime = -1.0f;
    int totalCoinReward = 0;

    // A trick of the chain was rewarded; `chain` holds the titles oldest
    // first, `maxCombo` is the trick controller's highest multiplier.
    void OnTrickReward(const std::vector<std::string>& chain, int chainCoins, int multiplier, int maxCombo);
    // The chain ended: its coins times the multiplier.
    void OnChainFinalized(int totalCoins);

    void Clear();
    void RefreshChainText(const std::vector<std::string>& chain);
    void SubmitFinalizeReward();
    void DisplayFinalizeReward(int totalCoins);

    // The chain text for titles given oldest first, cut at maxLength.
    static std::string ChainText(const std::vector<std::string>& chain, size_t maxLength);

    void OnEnable() override { Clear(); }
    void Update() override;
};

} // namespace korvan
