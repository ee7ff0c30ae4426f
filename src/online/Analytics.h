#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Hook.h"

namespace korvan {

// The game's one event layer. Every occurrence worth counting is raised
// through one operation below, which turns it into one event: a fixed name
// and a short ordered list of typed parameters under fixed keys. The layer
// owns the whole vocabulary; callers choose the operation and pass values.
//
// Each event goes, in this order, to the engine's analytics service, the
// analytics SDK (names and keys with '_' for '-') and the attribution
// wrapper's generic event (values as texts). The layer keeps no queue of its
// own: buffering and sending are the services' concern. Static, main thread;
// no set-up is needed before the first event.
class Analytics {
public:
    // One event parameter.
    struct KVP {
        enum class Type { STRING = 0, INTEGER = 1, FLOAT = 2, BOOLEAN = 3 };

        std::string key;
        std::variant<std::string, int32_t, float, bool> obj;
        Type type = Type::STRING;

        KVP(std::string k, std::string value) : key(std::move(k)), obj(std::move(value)), type(Type::STRING) {}
        KVP(std::string k, const char* value) : KVP(std::move(k), std::string(value)) {}
        KVP(std::string k, std::string_view value) : KVP(std::move(k), std::string(value)) {}
        KVP(std::string k, int32_t value) : key(std::move(k)), obj(value), type(Type::INTEGER) {}
        KVP(std::string k, float value) : key(std::move(k)), obj(value), type(Type::FLOAT) {}
        KVP(std::string k, bool value) : key(std::move(k)), obj(value), type(Type::BOOLEAN) {}

        // The value's text form: integers in decimal digits, floats in the
        // shortest form that reads back the same (always '.' for the point),
        // yes/no as "True" or "False".
        std::string GetString() const;
        // Numbers converted (floats truncated toward zero, clamped), yes/no
        // as 1 or 0, texts parsed (0 when they are not a number).
        int32_t GetInt() const;
        float GetFloat() const;
        // Yes/no as it is, numbers not 0, the text "true" (any case).
        bool GetBool() const;
    };

    // ---- core operations ----
    // Fans the event out to the three services (a parameter whose type is
    // outside the four kinds is left out everywhere).
    static void _LogEvent(std::string_view name, const std::vector<KVP>& parameters = {});
    static void LogEvent(std::string_view name) { _LogEvent(name); }
    // A copy with every '-' replaced by '_'.
    static std::string sdk_safe(std::string_view text);
    // Asks the engine's analytics service to send its queued events.
    static void Flush();
    static void FlushResources() {}
    // A caught error to the crash-report SDK (isFatal is not passed on).
    static void LogException(const std::exception& e, bool isFatal);
    static void LogException(std::string_view message, bool isFatal);

    // "Startup": the save's age in whole weeks, the coins in the bank and
    // the purchase flags. Once per process; later calls do nothing.
    static void LogStartup(engine::UtcDateTime saveFileCreationDate, int32_t coins);
    // "LogOnline" with "Offline" at once when the device has no network,
    // else with the answer of the servers' connectivity test. Once per
    // process; later calls do nothing.
    static void LogOnline();
    static void _LogOnline(std::string_view value);

    // Screen timing: leaving a screen held longer than 0.25 s raises
    // "Screen" with the time spent (background time not counted).
    static void OpenScreen(std::string_view screenName);
    static void LastScreenPauseStatusChecker(bool pausing);

    // Resource flows (nothing for an amount of 0 or less).
    static void GainResource(std::string_view currency, int32_t amount, std::string_view itemType,
                             std::string_view itemId);
    static void SpendResource(std::string_view currency, int32_t amount, std::string_view itemType,
                              std::string_view itemId);
    // A granted store purchase with the store's receipt (a JSON object with
    // "TransactionID" and a "Payload" text holding a JSON object with
    // "signature"); any other receipt reports nothing.
    static void Transaction(std::string_view productId, double price, std::string_view currency,
                            std::string_view receipt);

    // ---- events ----
    static void GameOver(float distance, bool ghostRun, std::string_view theme);
    static void GameReplay(std::string_view theme);
    static void ThemeUsed(std::string_view theme, bool ghostRun, bool replay);
    static void CostumePartSelected(int costumeIndex, int32_t location);
    static void PresentCollected(int32_t value);
    static void PrizeAwarded(int costumeIndex, int32_t location, bool wasAvailable);
    static void WheelSpin(std::string_view type, int32_t enhancements);
    static void ReviveScreenOption(std::string_view option);
    static void HeadStartScreen(std::string_view type, std::string_view option);
    static void HatchedEgg(int32_t tier);
    static void SharedReplay(bool stored);
    static void ReplayChallenge(bool accepted, bool challenged);
    static void AdvertisingEvent(std::string_view zone, std::string_view result);
    static void RewardAdSuccess(std::string_view placement);
    static void InterstitialAdSuccess();
    static void IAPEvent(std::string_view action, std::string_view product);
    static void CoinsForProductEvent(std::string_view action, std::string_view product, int32_t cost);
    static void SocialEvent(std::string_view network, std::string_view action);
    static void xPromoResponded(bool accepted, std::string_view gameName);
    static void ZindleScreenBanner(std::string_view bannerName, bool accepted);
    static void GameOverBannerDisplayed(std::string_view bannerName);
    static void GameOverBanner(std::string_view bannerName, bool accepted);
    static void NotificationOffer(std::string_view offer, bool accepted);
    static void PopupOfferDismissed(std::string_view offer, std::string_view label, bool accepted, int32_t seconds,
                                    int32_t templateIndex);

    // The costume id at an index of the costume data set ("" when out of
    // range); installed by the start-up wiring.
    static engine::Hook<std::string(int)> costumeIdAt;

    // Start-up: the resource-flow SDK is initialised, and the services'
    // queues are sent whenever the application goes to the background and
    // when it quits. Calling it again changes nothing.
    static void Setup();

    // Back to the state of a fresh process (tests).
    static void ResetForTesting();
};

} // namespace korvan
