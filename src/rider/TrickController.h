#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "rider/ITrickController.h"
#include "rider/KorvanTrick.h"
#include "rider/TrickData.h"

namespace korvan {

class SkateController;

// The trick component beside the board controller on the rider object. It
// keeps the trick definitions, accepts requests by priority, hears from the
// rider's animation controller (through TrickState behaviours) when a trick
// animation starts and ends, strings the tricks of one go into a chain,
// pays the chain's coins and finalises it a moment after the rider is back
// on the ground, handing the coins times the combo multiplier on.
class TrickController : public engine::Component, public ITrickController {
public:
    // One entry of a chain.
    struct TrickState {
        int32_t stateId = 0;
        const TrickData* trick = nullptr;
        float holdTime = 0.0f;
        bool isComplete = false;
    };

    static constexpr const char* TRICK = "Trick";
    static constexpr const char* TRICK_TRIGGER = "TrickTrigger";
    static constexpr const char* CANCEL = "Cancel";
    // The folder below the resource root holding the trick assets.
    static constexpr const char* TRICKS_FOLDER = "/Tricks";

    // A recorded run is being viewed (the replay controller installs it;
    // unset: no).
    static engine::Hook<bool()> replayViewing;

    // Unique chain entry numbers for the life of the process.
    static int32_t nextTrickId;

    SkateController* controller = nullptr;
    std::map<KorvanTrick, TrickData> tricks;
    int32_t maxTrickCombo = 1;
    float trickSlowMoChangeDuration = 0.05f;
    float trickSlowMoScale = 0.75f;
    engine::AnimationCurve trickSlowMoIn = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve trickSlowMoOut = engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);

    engine::Event<> onBeginFinalize;
    engine::Event<int32_t> onFinalize;
    engine::Event<> onClear;
    engine::Event<const std::vector<TrickState>&, int32_t, int32_t> onReward;
    engine::Event<const TrickData&> onTrickStart;

    std::vector<TrickState> trickChain;
    KorvanTrick trickInput = KorvanTrick::None;
    float finalizeTime = -1.0f;
    int32_t trickChainCoins = 0;

    // Loads every trick asset of <root>/Tricks into `tricks` (a later asset
    // of the same id replaces an earlier one); bad assets are logged and
    // skipped. Returns how many were taken.
    size_t LoadTricks(std::string_view resourceRoot);
    void AddTrick(const TrickData& trick) { tricks[trick.id] = trick; }

    void SetTrickInput(KorvanTrick newTrick) override;
    void SetTrickInput(const TrickData& trick) { SetTrickInput(trick.id); }
    void ClearTrickInput() override { trickInput = KorvanTrick::None; }
    void AbortAll() override;
    void ClearAll();
    void CancelImmediate() override;
    void CancelFinalize() { finalizeTime = -1.0f; }
    void RewardTrick(int32_t coins);
    bool AllowTrick(KorvanTrick trick) const override;
    const TrickData* GetTrick(KorvanTrick trick) const;
    bool isHolding(KorvanTrick trick) const override { return trick != KorvanTrick::None && trickInput == trick; }
    bool isPerforming(KorvanTrick trick) const { return activeTrick_ && activeTrick_->trick->id == trick; }
    void OnTrickAnimationStart(KorvanTrick trick);
    void OnTrickAnimationEnd(KorvanTrick trick);

    const TrickState* activeTrick() const { return activeTrick_ ? &*activeTrick_ : nullptr; }
    bool isPerformingTrick() const { return activeTrick_.has_value(); }
    bool isHoldingTrick() const override { return trickInput != KorvanTrick::None; }
    int32_t trickChainMultiplier() const;
    bool shouldFinalize() const;
    bool isFinalizing() const { return finalizeTime > 0.0f; }
    float finalizeNormal() const;

    const PerformedTrick* performedTrick() const override { return activeTrick_ ? &performed_ : nullptr; }
    engine::Event<const PerformedTrick&>& onTrickEnd() override { return onTrickEnd_; }

    // One frame: the allowed trick to the animation, hold coins, the
    // finalisation (Update runs it with the game frame time).
    void Step(float gameFrameTime);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    float RealNow() const;

    std::optional<TrickState> activeTrick_;
    PerformedTrick performed_;
    engine::Event<const PerformedTrick&> onTrickEnd_;
    bool enabledOnce_ = false;
};

} // namespace korvan
