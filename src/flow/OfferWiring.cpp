/*
 * Registers the front screen's offers with the popup controller: one for each purchase pack, one
 * for a rewarded video and one for buying coins. Each offer pairs a popup with an eligibility test
 * that reads the live player data, so what is registered at start-up is judged again whenever the
 * test is called. Wire does the whole job once per process and calls OfferPack for the packs.
 */
#include "flow/OfferWiring.h"

#include <memory>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "flow/RunStateMachine.h"
#include "online/OfferPopupController.h"
#include "online/ZindleMessages.h"
#include "screens/AdService.h"
#include "screens/FrontScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PackScreen.h"
#include "shop/PurchasePacks.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

using Popup = OfferPopupController::Popup;

// Counts 0 while there is no player data, so an offer with a run threshold above 0 is held back
// until then.
uint64_t RunsPlayed()
{
    return GameData::current ? GameData::current->runCount : 0;
}

// A pack with no contents counts as owned, which keeps it from being offered.
bool OwnsAll(const PurchasePacks::Pack& pack)
{
    for (const PackScreen::PackItem& item : PackScreen::Contents(pack))
        if (!item.IsUnlocked())
            return false;
    return true;
}

// A popup with a taking button and a "not now" one.
std::shared_ptr<Popup> MakePopup(std::string head, std::string body, std::string take, std::function<void()> onTake)
{
    auto popup = std::make_shared<Popup>();
    popup->head = std::move(head);
    popup->body = std::move(body);
    popup->buttons = std::vector<Popup::ButtonInfo>{
        Popup::ButtonInfo(std::move(take),
                          [onTake = std::move(onTake)] {
                              // Tallied before the action runs, so a tap counts even when the
                              // action then finds nothing to open.
                              SessionTally::Add("offers.taken");
                              onTake();
                          }),
        Popup::ButtonInfo("t9n:offer.notnow")};
    return popup;
}

} // namespace

void OfferWiring::OfferPack(const PurchasePacks::PackRef& pack)
{
    if (!pack || pack->productID.empty())
        return;
    // The lambda for the taking button outlives this call, so it captures its own copy of the id.
    const std::string id = pack->productID;
    bool known = false;
    // The tag identifies an offer, so calling this again for a pack already registered changes
    // nothing.
    OfferPopupController::instance().ForEachOffer(
        [&](const OfferPopupController::Offer& offer) { known = known || offer.tag == PackTag(id); });
    if (known)
        return;
    // Taking it opens the pack's screen, as the pack's link does, while the
    // pack is still offered.
    auto popup = MakePopup("", "t9n:offer.pack.body", "t9n:offer.pack.take", [id] {
        // Looked up afresh at the tap, because the pack may have expired or been replaced since
        // the popup was made.
        PurchasePacks::PackRef current = PurchasePacks::GetPackFromPackProductID(id);
        if (current && current->isValid())
            PackScreen::LoadAndShow(std::move(current));
    });
    // The title follows the current language at each showing.
    auto refresh = [weak = std::weak_ptr<PurchasePacks::Pack>(pack)](Popup& p) {
        // If the pack is gone, the popup keeps its last title.
        if (auto pk = weak.lock())
            p.head = pk->GetTitle();
    };
    popup->head = pack->GetTitle();
    auto eligible = [weak = std::weak_ptr<PurchasePacks::Pack>(pack)] {
        // The weak pointer lets the offer outlast its pack without keeping it alive. Comparing the
        // registered pack with this very object also rules out an old offer whose id now belongs
        // to a new pack.
        auto pk = weak.lock();
        // Offered in its window only (a pack no longer registered is not).
        return pk && RunsPlayed() >= OfferWiring::PACK_RUNS && pk->isValid() &&
               PurchasePacks::GetPackFromPackProductID(pk->productID) == pk && !OwnsAll(*pk);
    };
    OfferPopupController::instance().AddOffer(OfferWiring::PackTag(id), FrontScreen::OFFER_GROUP, 0,
                                              OfferWiring::PACK_PRIORITY, std::move(popup), std::move(eligible),
                                              std::move(refresh), OfferWiring::PACK_COOLOFF_SECONDS,
                                              OfferWiring::WARMUP_SECONDS);
}

void OfferWiring::Wire()
{
    // A second pass would subscribe to onRunEnded again.
    static bool wired = false;
    if (wired)
        return;
    wired = true;
    RunStateMachine::onRunEnded.Subscribe([](float) { FrontScreen::backFromRun = true; });

    OfferPopupController& offers = OfferPopupController::instance();
    for (const PurchasePacks::PackRef& pack : PurchasePacks::GetAllPacks())
        OfferPack(pack);

    // The texts are fixed t9n keys, so there is no refresh callback, unlike for packs with their
    // ready-made titles.
    offers.AddOffer(VIDEO_TAG, FrontScreen::OFFER_GROUP, 0, COINS_PRIORITY,
                    MakePopup("t9n:offer.video.title", "t9n:offer.video.body", "t9n:offer.video.take",
                              [] { InsufficientFundsDialog::WatchCoinVideo(VIDEO_PLACEMENT); }),
                    [] {
                        // The service is tested before it is asked for a video, as there may be
                        // none.
                        return RunsPlayed() >= VIDEO_RUNS && AdService::current &&
                               AdService::current->IsRewardedVideoAvailable();
                    },
                    nullptr, VIDEO_COOLOFF_SECONDS, WARMUP_SECONDS);

    offers.AddOffer(COIN_PACK_TAG, FrontScreen::OFFER_GROUP, 0, COINS_PRIORITY,
                    MakePopup("t9n:offer.coins.title", "t9n:offer.coins.body", "t9n:offer.coins.take",
                              [] {
                                  // Without a screen manager the tap opens nothing.
                                  if (ScreenManagerMain::instance)
                                      ScreenManagerMain::instance->Open(
                                          static_cast<int>(ScreenManagerMain::Screen::Shop), -1);
                              }),
                    [] {
                        // The coin count is read only once the data is loaded. The limit is
                        // exclusive: a balance equal to COIN_PACK_BELOW gets no offer.
                        return RunsPlayed() >= COIN_PACK_RUNS && GameData::IsLoaded() &&
                               GameData::GetTotalCoinCount() < COIN_PACK_BELOW;
                    },
                    nullptr, COIN_PACK_COOLOFF_SECONDS, WARMUP_SECONDS);
}

} // namespace korvan
