/*
 * Takes a trick from request to payout. SetTrickInput records a wanted trick, Step passes it to
 * the animator while AllowTrick agrees, and the animation reports back through
 * OnTrickAnimationStart and OnTrickAnimationEnd. Between those two calls activeTrick_ is set, and
 * rewards are accepted only then. Each start adds an entry to trickChain. Once the rider is
 * grounded with no trick wanted or active, Step runs a countdown in real time, pays out and clears
 * the chain.
 */
#include "rider/TrickController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/SessionTally.h"
#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "rider/SkateController.h"
#include "rider/TimeScaleController.h"
#include "rider/TrickState.h"

namespace korvan {

engine::Hook<bool()> TrickController::replayViewing;
int32_t TrickController::nextTrickId = 1;

size_t TrickController::LoadTricks(std::string_view resourceRoot)
{
    const std::string folder = std::string(resourceRoot) + TRICKS_FOLDER;
    size_t taken = 0;
    for (const std::string& path : engine::Resources::ListFolder(folder)) {
        std::string error;
        std::optional<nlohmann::ordered_json> json = engine::Resources::LoadJson(path, &error);
        std::optional<TrickData> trick = json ? TrickData::FromJson(*json, &error) : std::nullopt;
        if (!trick) {
            engine::Log::Warning("Trick asset " + path + " skipped: " + error);
            continue;
        }
        AddTrick(*trick);
        ++taken;
    }
    return taken;
}

const TrickData* TrickController::GetTrick(KorvanTrick trick) const
{
    if (trick == KorvanTrick::None)
        return nullptr;
    // The pointer leads into the map and is kept by chain entries. Adding other tricks leaves it
    // valid, but erasing this one would not.
    auto it = tricks.find(trick);
    return it == tricks.end() ? nullptr : &it->second;
}

bool TrickController::AllowTrick(KorvanTrick trick) const
{
    if (trick == KorvanTrick::None || !controller || controller->isCrashed() || controller->isSkiddingOut())
        return false;
    const TrickData* data = GetTrick(trick);
    if (!data)
        return false;
    switch (data->type) {
    case KorvanTrickType::Flatland:
        return controller->isGrounded();
    case KorvanTrickType::Grind:
        return controller->isGrinding();
    case KorvanTrickType::Air:
        return true;
    }
    // The type comes from an integer in the asset, so a value outside the enum ends up here and is
    // refused.
    return false;
}

void TrickController::SetTrickInput(KorvanTrick newTrick)
{
    // Drops only the request; a trick already being performed runs on.
    if (newTrick == KorvanTrick::None) {
        trickInput = KorvanTrick::None;
        return;
    }
    // Repeating a held request must not set the animator's trigger parameter again.
    if (newTrick == trickInput)
        return;
    const TrickData* data = GetTrick(newTrick);
    // A trick without an asset has no priority, rewards or type: refused.
    if (!data)
        return;
    const int32_t priority = static_cast<int32_t>(data->priority);
    // A request of equal priority replaces the pending one; only a lower one is turned away.
    if (const TrickData* pending = GetTrick(trickInput); pending && priority < static_cast<int32_t>(pending->priority))
        return;
    if (activeTrick_) {
        if (priority < static_cast<int32_t>(activeTrick_->trick->priority))
            return;
        // A trick that is not immediate waits as the pending input while the active one plays.
        if (data->immediate)
            CancelImmediate();
    }
    trickInput = newTrick;
    if (controller && controller->animator)
        controller->animator->SetInteger(TRICK_TRIGGER, static_cast<int>(newTrick));
}

void TrickController::AbortAll()
{
    // Unlike CancelImmediate, this drops the active trick without its end reward or end event.
    ClearAll();
    activeTrick_.reset();
    trickInput = KorvanTrick::None;
}

void TrickController::ClearAll()
{
    trickChain.clear();
    trickChainCoins = 0;
    onClear.Invoke();
}

void TrickController::CancelImmediate()
{
    if (!activeTrick_)
        return;
    // Ends the trick before touching the animator, so its end reward and event still happen. A
    // later end report for it from the animation then finds no active trick and is ignored.
    OnTrickAnimationEnd(activeTrick_->trick->id);
    if (controller && controller->animator) {
        engine::Animator* animator = controller->animator;
        animator->SetInteger(TRICK, 0);
        animator->SetTrigger(CANCEL);
        // The smallest positive step makes the animator take up the cancel now, with practically
        // no animation time passing.
        animator->Update(std::numeric_limits<float>::denorm_min());
    }
}

void TrickController::RewardTrick(int32_t coins)
{
    if (!activeTrick_)
        return;
    // Coins count during a replay too; only the announcement is held back. The total passed on is
    // not yet multiplied.
    trickChainCoins += coins;
    if (!replayViewing.InvokeOr(false))
        onReward.Invoke(trickChain, trickChainCoins, trickChainMultiplier());
}

void TrickController::OnTrickAnimationStart(KorvanTrick trick)
{
    const TrickData* data = GetTrick(trick);
    if (!data) {
        engine::Log::Warning("Trick animation " + std::to_string(static_cast<int>(trick)) + " has no trick asset");
        return;
    }
    // The next animation can start before the last one reports its end, so the old trick is closed
    // here and still gets its end reward.
    if (activeTrick_)
        OnTrickAnimationEnd(activeTrick_->trick->id);
    // A new trick stops a countdown under way, and the chain grows instead of paying out.
    finalizeTime = -1.0f;

    trickInput = trick;
    TrickState entry;
    entry.stateId = nextTrickId++;
    entry.trick = data;
    activeTrick_ = entry;
    performed_ = PerformedTrick{data->id, data->type, data->trackFeet};
    trickChain.push_back(entry);

    // The player's tricks (a ghost's or a watched run's are not met).
    if (controller && !controller->bGhost() && !replayViewing.InvokeOr(false)) {
        SessionTally::Add("tricks");
        if (data->type == KorvanTrickType::Grind)
            SessionTally::Add("tricks.grind");
    }
    onTrickStart.Invoke(*data);
    // Paid after the chain entry is added, so the multiplier sent with it already counts this
    // trick.
    if (data->startCoinReward > 0)
        RewardTrick(data->startCoinReward);
    if (controller)
        controller->ClearCrouch();

    if (data->timeSlow && TimeScaleController::instance) {
        // The effect lasts as long as the trick: a duration of 1 with the default change of 0.05
        // holds the slow scale for 0.9.
        if (data->useCustomSlowMo)
            TimeScaleController::instance->SetTimescale(data->customSlowMoChangeDuration, data->duration,
                                                        data->customSlowMoScale, &data->customSlowMoEnter,
                                                        &data->customSlowMoExit);
        else
            TimeScaleController::instance->SetTimescale(trickSlowMoChangeDuration, data->duration, trickSlowMoScale,
                                                        &trickSlowMoIn, &trickSlowMoOut);
    }
    // A trick that is not a oneshot stays as the input, which blocks finalising until the input is
    // cleared.
    if (data->isOneshot)
        trickInput = KorvanTrick::None;
}

void TrickController::OnTrickAnimationEnd(KorvanTrick trick)
{
    if (!activeTrick_ || activeTrick_->trick->id != trick)
        return;
    const TrickData& data = *activeTrick_->trick;
    // Must come before the reset below, because RewardTrick ignores coins when no trick is active.
    if (data.endCoinReward > 0)
        RewardTrick(data.endCoinReward);
    // A listener may start another trick, which overwrites performed_, so the event gets its own
    // copy.
    const PerformedTrick ended = performed_;
    activeTrick_.reset();
    onTrickEnd_.Invoke(ended);
}

int32_t TrickController::trickChainMultiplier() const
{
    // Three tricks with a maxTrickCombo of 2 give 2; an empty chain gives 0.
    return std::min(static_cast<int32_t>(trickChain.size()), maxTrickCombo);
}

bool TrickController::shouldFinalize() const
{
    return controller && controller->isGrounded() && !controller->isGrinding() && !trickChain.empty()
        && trickInput == KorvanTrick::None && !activeTrick_;
}

float TrickController::finalizeNormal() const
{
    const float total = controller && controller->config ? controller->config->trickFinaliseTime : 0.0f;
    // A finalise time of 0 would divide by zero.
    if (!isFinalizing() || total == 0.0f)
        return 0.0f;
    return (RealNow() - finalizeTime) / total;
}

float TrickController::RealNow() const
{
    return engine::Time::UnscaledTime();
}

void TrickController::Step(float gameFrameTime)
{
    if (controller && controller->animator)
        controller->animator->SetInteger(TRICK, AllowTrick(trickInput) ? static_cast<int>(trickInput) : 0);

    if (activeTrick_ && activeTrick_->trick->holdCoinsPerSec > 0.0f) {
        // At 4 coins per second the period is 0.25, so a frame taking holdTime from 0.24 to 0.26
        // crosses a boundary and pays one coin.
        const float period = 1.0f / activeTrick_->trick->holdCoinsPerSec;
        const float before = std::floor(activeTrick_->holdTime / period);
        activeTrick_->holdTime += gameFrameTime;
        // The chain holds copies of the active entry, so the new hold time is written to the one
        // with the same stateId.
        for (TrickState& e : trickChain)
            if (e.stateId == activeTrick_->stateId)
                e.holdTime = activeTrick_->holdTime;
        if (std::floor(activeTrick_->holdTime / period) > before)
            RewardTrick(1);
    }

    // Once begun, the countdown goes on even if shouldFinalize turns false, for example when the
    // rider leaves the ground.
    if (shouldFinalize() || isFinalizing()) {
        const float now = RealNow();
        if (!isFinalizing()) {
            onBeginFinalize.Invoke();
            // Real time 0 would read as "not finalising".
            finalizeTime = std::max(now, std::numeric_limits<float>::min());
        }
        const float total = controller && controller->config ? controller->config->trickFinaliseTime : 0.0f;
        if (now - finalizeTime >= total) {
            finalizeTime = -1.0f;
            // Pays before ClearAll, which empties both factors: 30 coins at multiplier 2 hand on
            // 60.
            onFinalize.Invoke(trickChainCoins * trickChainMultiplier());
            ClearAll();
        }
    }
}

void TrickController::Awake()
{
    // Qualified because the nested struct TrickState would otherwise be found first.
    korvan::TrickState::RegisterType();
    controller = GetComponent<SkateController>();
    // Tricks added beforehand are kept, and the folder is then not read.
    if (tricks.empty())
        LoadTricks(Global::HasResourceRoot() ? Global::ResourceRoot() : std::string("Korvan"));
}

void TrickController::OnEnable()
{
    if (!enabledOnce_) {
        // Only the first enable clears, so switching the component off and on keeps the chain.
        enabledOnce_ = true;
        ClearAll();
    }
}

void TrickController::Update()
{
    Step(engine::Time::DeltaTime());
}

} // namespace korvan
