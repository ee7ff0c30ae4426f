/*
 * Shows the running trick chain and pays its coins once it has ended. OnTrickReward redraws the
 * texts for each rewarded trick; OnChainFinalized stamps finalizeTime and stores the total, and
 * Update then measures from that stamp to the payout and the clearing. totalCoinReward carries the
 * state between them: above 0 is still to be paid, -1 is paid, 0 is nothing pending.
 */
#include "screens/UITricks.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "screens/ScreenServices.h"
#include "screens/UICoins.h"
#include "ui/Translation.h"
#include "ui/TweenSet.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {
const bool UITricksRegistered = (engine::ComponentRegistry::Register<UITricks>("UITricks"), true);
}

std::string UITricks::ChainText(const std::vector<std::string>& chain, size_t maxLength)
{
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            out += " + ";
        // The separator is already in `out` here, so the text can pass maxLength by up to six
        // characters: Ollie then Flip with a limit of 8 gives "Flip + ...".
        if (maxLength < out.size() + it->size()) {
            out += "...";
            break;
        }
        out += *it;
    }
    return out;
}

void UITricks::RefreshChainText(const std::vector<std::string>& chain)
{
    if (chainTxt)
        chainTxt->SetText(ChainText(chain, maxTrickLength));
}

void UITricks::OnTrickReward(const std::vector<std::string>& chain, int chainCoins, int multiplier, int maxCombo)
{
    // A new trick can be rewarded before the last chain's delays are over. That chain's coins are
    // paid first, because Clear sets the total to 0.
    if (totalCoinReward > 0)
        SubmitFinalizeReward();
    if (finalizeTime > 0.0f)
        Clear();
    RefreshChainText(chain);
    if (coinLine)
        coinLine->SetActive(true);
    if (coinTxt)
        coinTxt->SetText(Translation::FormatText("{0}", {chainCoins}));
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("TrickReward");
    if (coinBounce)
        coinBounce->Play();
    if (!multiplierTxt)
        return;
    if (multiplier < 2) {
        multiplierTxt->gameObject()->SetActive(false);
        return;
    }
    multiplierTxt->gameObject()->SetActive(true);
    multiplierTxt->SetText(Translation::Format(multiplier < maxCombo ? "trick.combo" : "trick.maxcombo", {multiplier}));
}

void UITricks::OnChainFinalized(int totalCoins)
{
    finalizeTime = engine::Time::UnscaledTime();
    DisplayFinalizeReward(totalCoins);
    totalCoinReward = totalCoins;
}

void UITricks::DisplayFinalizeReward(int totalCoins)
{
    if (coinTxt)
        coinTxt->SetText(Translation::FormatText("+{0}", {totalCoins}));
}

void UITricks::SubmitFinalizeReward()
{
    UICoins::WaitForBling(true);
    GameData::AddTrickCoins(totalCoinReward);
    if (CoinBlinger::instance) {
        glm::vec2 at{0.0f};
        if (coinSpawn) {
            // The spawn point is converted to the blinger's local space; without coinSpawn the
            // position stays at zero.
            glm::vec3 local = CoinBlinger::instance->transform()->InverseTransformPoint(coinSpawn->position());
            at = glm::vec2(local.x, local.y);
        }
        CoinBlinger::instance->SpawnBling(at, totalCoinReward);
    }
    // Marks the total as paid, so that later Updates don't pay it again before Clear.
    totalCoinReward = -1;
}

void UITricks::Clear()
{
    finalizeTime = -1.0f;
    totalCoinReward = 0;
    if (coinTxt)
        coinTxt->SetText("");
    if (chainTxt)
        chainTxt->SetText("");
    if (coinLine)
        coinLine->SetActive(false);
    if (multiplierTxt)
        multiplierTxt->gameObject()->SetActive(false);
}

void UITricks::Update()
{
    if (finalizeTime <= 0.0f)
        return;
    float since = engine::Time::UnscaledTime() - finalizeTime;
    // Paying comes before clearing, so one long frame that passes both delays still pays.
    // rewardDelay must not exceed clearDelay, or Clear can drop the total unpaid.
    if (totalCoinReward > 0 && since >= rewardDelay)
        SubmitFinalizeReward();
    if (since >= clearDelay)
        Clear();
}

} // namespace korvan
