/*
 * Keeps the registered offers and picks one on request. AddOffer stores an offer with the moment
 * its warm-up ends; ShowAnOffer filters by group, priority, time, the enabled flag and the offer's
 * own test, sorts what is left, draws among ties and hands the winner to the caller's function or
 * to ZindleMessages. The fields available, enabled and views carry state from one request to the
 * next, so a showing affects which offer comes up later.
 */
#include "online/OfferPopupController.h"

#include <algorithm>
#include <chrono>

#include "engine/base/Random.h"

namespace korvan {

engine::Hook<int(int)> OfferPopupController::pickIndex;

OfferPopupController& OfferPopupController::instance()
{
    static OfferPopupController controller;
    return controller;
}

OfferPopupController::Offer& OfferPopupController::AddOffer(const std::string& tag, int32_t group, int32_t templateIdx,
                                                            int32_t priority, std::shared_ptr<Popup> popup,
                                                            std::function<bool()> isEligible,
                                                            std::function<void(Popup&)> refreshPopup,
                                                            float cooloffInSeconds, float warmupInSeconds)
{
    auto offer = std::make_unique<Offer>();
    offer->tag = tag;
    offer->groupIdx = group;
    offer->templateIdx = templateIdx;
    offer->priority = priority;
    offer->popup = std::move(popup);
    offer->isEligible = std::move(isEligible);
    offer->refreshPopup = std::move(refreshPopup);
    offer->cooloffPeriod = cooloffInSeconds;
    offer->warmupPeriod = warmupInSeconds;
    // The warm-up counts from registration. ShowAnOffer wants a time strictly before now, so even
    // with a warm-up of 0 the offer waits until the clock has moved on.
    offer->available = engine::Clock::UtcNow() +
                       std::chrono::duration_cast<engine::Ticks>(std::chrono::duration<double>(warmupInSeconds));
    offers_.push_back(std::move(offer));
    return *offers_.back();
}

void OfferPopupController::Set(const std::string& id, bool value)
{
    // Tags are not checked for duplicates when added: only the first match changes, and an unknown
    // tag does nothing.
    for (auto& offer : offers_) {
        if (offer->tag == id) {
            offer->enabled = value;
            return;
        }
    }
}

bool OfferPopupController::ShowAnOffer(const ShowOffer& show, int32_t group, int32_t minimumPriority)
{
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    std::vector<Offer*> candidates;
    for (auto& offer : offers_) {
        // An offer without an eligibility function is passed over. The function itself is called
        // last, only for offers that meet the other conditions.
        if (offer->groupIdx != group || offer->priority < minimumPriority || !(offer->available < now) ||
            !offer->enabled || !offer->isEligible)
            continue;
        if (offer->isEligible())
            candidates.push_back(offer.get());
    }
    if (candidates.empty())
        return false;
    // Priorities 5, 5, 3 with views 2, 1, 1 sort to 5/1, 5/2, 3/1; the views differ after the
    // first, so it is taken without a draw.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Offer* a, const Offer* b) {
        if (a->priority != b->priority)
            return a->priority > b->priority;
        return a->views < b->views;
    });
    // The leading run of equal view counts (it may reach into lower priorities).
    size_t run = 1;
    while (run < candidates.size() && candidates[run]->views == candidates[run - 1]->views)
        ++run;
    size_t pick = 0;
    if (run > 1) {
        const int drawn = pickIndex ? pickIndex(static_cast<int>(run))
                                    : engine::Random::Range(0, static_cast<int>(run));
        // The hook may return any number: with a run of 3, a draw of 7 becomes 2.
        pick = static_cast<size_t>(std::clamp(drawn, 0, static_cast<int>(run) - 1));
    }
    Offer& offer = *candidates[pick];
    if (show) {
        if (offer.refreshPopup && offer.popup)
            offer.refreshPopup(*offer.popup);
        show(offer);
        // The cool-off counts from the return of show. A negative period disables the offer until
        // Set enables it again.
        if (offer.cooloffPeriod >= 0.0f)
            offer.available = engine::Clock::UtcNow() + std::chrono::duration_cast<engine::Ticks>(
                                                             std::chrono::duration<double>(offer.cooloffPeriod));
        else
            offer.enabled = false;
    } else if (offer.popup) {
        // Dropped when no screen shows the messages' popups; still counted.
        ZindleMessages::ShowPopup(*offer.popup);
    }
    ++offer.views;
    return true;
}

void OfferPopupController::ForEachOffer(const std::function<void(Offer&)>& onEach)
{
    for (auto& offer : offers_)
        onEach(*offer);
}

} // namespace korvan
