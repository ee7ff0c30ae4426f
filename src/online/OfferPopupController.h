#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Hook.h"
#include "online/ZindleMessages.h"

namespace korvan {

// Schedules offer popups: offers are registered with a group, a priority,
// an eligibility test, a warm-up before their first showing and a cool-off
// between showings (or, negative, a single showing); asked for an offer of a
// group, the controller picks among the eligible ones by priority, prefers
// the ones seen least, breaks ties at random and counts each showing. The
// start-up registers the game's offers; the home screen asks for one when
// the player comes back from a run.
class OfferPopupController {
public:
    // What an offer shows: the server messages' popup.
    using Popup = ZindleMessages::Popup;
    struct Offer {
        std::string tag;
        std::shared_ptr<Popup> popup;
        std::function<bool()> isEligible;
        int32_t views = 0;
        float cooloffPeriod = 0.0f;
        float warmupPeriod = 0.0f;
        engine::UtcDateTime available{};
        int32_t groupIdx = 0;
        int32_t templateIdx = 0;
        std::function<void(Popup&)> refreshPopup;
        bool enabled = true;
        int32_t priority = 0;
    };
    using ShowOffer = std::function<void(Offer&)>;

    // The tie-break's draw: an index below the count (unset: uniform).
    static engine::Hook<int(int count)> pickIndex;

    static OfferPopupController& instance();

    // The full form; the shorter ones pass group, template and priority 0
    // and no refresh.
    Offer& AddOffer(const std::string& tag, int32_t group, int32_t templateIdx, int32_t priority,
                    std::shared_ptr<Popup> popup, std::function<bool()> isEligible,
                    std::function<void(Popup&)> refreshPopup, float cooloffInSeconds, float warmupInSeconds);
    Offer& AddOffer(const std::string& tag, std::shared_ptr<Popup> popup, std::function<bool()> isEligible,
                    float cooloffInSeconds, float warmupInSeconds)
    {
        return AddOffer(tag, 0, 0, 0, std::move(popup), std::move(isEligible), nullptr, cooloffInSeconds,
                        warmupInSeconds);
    }
    Offer& AddOffer(const std::string& tag, int32_t group, std::shared_ptr<Popup> popup,
                    std::function<bool()> isEligible, float cooloffInSeconds, float warmupInSeconds)
    {
        return AddOffer(tag, group, 0, 0, std::move(popup), std::move(isEligible), nullptr, cooloffInSeconds,
                        warmupInSeconds);
    }

    void Set(const std::string& id, bool value);
    void SetEnabled(const std::string& id) { Set(id, true); }
    void SetDisabled(const std::string& id) { Set(id, false); }
    bool ShowAnOffer(const ShowOffer& show, int32_t group, int32_t minimumPriority);
    bool ShowAnOffer(int32_t group, int32_t minimumPriority) { return ShowAnOffer(nullptr, group, minimumPriority); }
    void ForEachOffer(const std::function<void(Offer&)>& onEach);

    // Forgets every offer (tests).
    void Clear() { offers_.clear(); }

private:
    // Stable addresses: an offer handed out stays valid as others are added.
    std::vector<std::unique_ptr<Offer>> offers_;
};

} // namespace korvan
