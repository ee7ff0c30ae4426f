/*
 * Turns game events into a name with typed key/value pairs and sends them through _LogEvent to
 * three receivers: the engine's analytics service, the analytics SDK and attribution. The event
 * methods mostly just choose the name and the values; exceptions, resource flows and purchases
 * also have direct calls to the platform wrappers. One State object behind S() holds the screen
 * timing, the once-per-process flags and the subscription tokens. OpenScreen reports a screen when
 * the next one opens, with time in the background taken out. Setup subscribes the sending of
 * queued events to the pause and quit events.
 */
#include "online/Analytics.h"
#include "engine/io/JsonLimits.h"

#include <charconv>
#include <cmath>
#include <cxxabi.h>
#include <limits>
#include <memory>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "engine/base/Event.h"
#include "online/ZindleAttribution.h"
#include "online/ZindleConnectivity.h"
#include "platform/AnalyticsSdk.h"
#include "platform/AnalyticsService.h"
#include "platform/ApplicationInfo.h"
#include "platform/AttributionSdk.h"
#include "platform/CrashReportSdk.h"
#include "platform/ResourceFlowSdk.h"

namespace korvan {

engine::Hook<std::string(int)> Analytics::costumeIdAt;

namespace {

using Type = Analytics::KVP::Type;

// The screen-timing record, the once-per-process flags and the lifecycle
// subscriptions: the only state of the layer.
struct State {
    // lastScreen is the screen being timed since lastScreenTime; lastScreen2 is the one reported
    // before it.
    std::optional<std::string> lastScreen;
    std::optional<std::string> lastScreen2;
    engine::UtcDateTime lastScreenTime = engine::Clock::UtcNow();
    engine::UtcDateTime pauseTime = engine::Clock::UtcNow();
    bool pauseListenerRegistered = false;
    engine::EventToken pauseToken = 0;
    bool startupLogged = false;
    bool onlineLogged = false;
    // Answers of a connectivity test asked before a reset are dropped.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
    engine::EventToken backgroundToken = 0;
    engine::EventToken quitToken = 0;
};

State& S()
{
    // Built on first use, so its two clock readings date from then. Callers hold a reference, and
    // a reset assigns into the same object, which keeps that reference valid.
    static State state;
    return state;
}

// std::to_chars ignores the locale and writes the shortest text that reads back as the same value,
// so 0.1f is "0.1" with a point whatever the system language.
std::string FloatText(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string DoubleText(double value)
{
    // Unlike FloatText, this gives "0" for NaN and infinity, so the price text sent with a
    // purchase is a number in each case.
    if (!std::isfinite(value))
        return "0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

int32_t ClampToInt(double value)
{
    // NaN must go first, as both range tests below are false for it. The limits are exact in a
    // double, and casting a value beyond them would be undefined: 3e9 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool KnownType(Type t)
{
    return t == Type::STRING || t == Type::INTEGER || t == Type::FLOAT || t == Type::BOOLEAN;
}

const char* AcceptedText(bool accepted)
{
    return accepted ? "Accepted" : "Declined";
}

std::string TypeName(const std::exception& e)
{
    // typeid on the reference names the object's own class, not std::exception. __cxa_demangle
    // returns a malloc'ed buffer, hence std::free as the deleter; if it fails, the raw name is
    // used.
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

} // namespace

// ---- KVP ----

std::string Analytics::KVP::GetString() const
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, float>)
                return FloatText(v);
            else
                return std::to_string(v);
        },
        obj);
}

int32_t Analytics::KVP::GetInt() const
{
    return std::visit(
        [](const auto& v) -> int32_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                int32_t n = 0;
                // The whole text must be a number: "42" gives 42, while "42m", "4.2", " 42" and
                // "+42" give 0, and so does a number beyond 32 bits.
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                return ec == std::errc() && end == v.data() + v.size() ? n : 0;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? 1 : 0;
            } else if constexpr (std::is_same_v<T, float>) {
                return ClampToInt(v);
            } else {
                return v;
            }
        },
        obj);
}

float Analytics::KVP::GetFloat() const
{
    return std::visit(
        [](const auto& v) -> float {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                float f = 0.0f;
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
                return ec == std::errc() && end == v.data() + v.size() ? f : 0.0f;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? 1.0f : 0.0f;
            } else {
                return static_cast<float>(v);
            }
        },
        obj);
}

bool Analytics::KVP::GetBool() const
{
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            // Only "true" counts, in any casing: "TRUE" is yes, while "1" and "yes" are no.
            if constexpr (std::is_same_v<T, std::string>) {
                if (v.size() != 4)
                    return false;
                const char* t = "true";
                for (size_t i = 0; i < 4; ++i)
                    if (std::tolower(static_cast<unsigned char>(v[i])) != t[i])
                        return false;
                return true;
            } else {
                // For a number, whatever differs from 0 is yes, so 0.5 and -1 both give true.
                return v != T{};
            }
        },
        obj);
}

// ---- core ----

std::string Analytics::sdk_safe(std::string_view text)
{
    std::string safe(text);
    for (char& c : safe)
        if (c == '-')
            c = '_';
    return safe;
}

// The type tag picks the getter, and the getter converts from whatever obj holds. A parameter
// whose tag is none of the four known types is left out of all three lists, though the event
// itself still goes out.
void Analytics::_LogEvent(std::string_view name, const std::vector<KVP>& parameters)
{
    // 1. The engine's analytics service: typed values.
    if (parameters.empty()) {
        platform::AnalyticsService::CustomEvent(name);
    } else {
        platform::AnalyticsService::Map map;
        for (const KVP& p : parameters) {
            switch (p.type) {
            case Type::STRING: map.emplace_back(p.key, p.GetString()); break;
            case Type::INTEGER: map.emplace_back(p.key, p.GetInt()); break;
            case Type::FLOAT: map.emplace_back(p.key, p.GetFloat()); break;
            case Type::BOOLEAN: map.emplace_back(p.key, p.GetBool()); break;
            default: break;
            }
        }
        platform::AnalyticsService::CustomEvent(name, map);
    }
    // 2. The analytics SDK: texts, 64-bit integers (yes/no as 1 or 0) and
    // doubles, with '_' for '-' in the names.
    if (parameters.empty()) {
        platform::AnalyticsSdk::LogEvent(sdk_safe(name));
    } else {
        std::vector<platform::AnalyticsSdk::Parameter> list;
        for (const KVP& p : parameters) {
            // Keys and event name are both changed for this SDK: "GainResource-coins" arrives here
            // as "GainResource_coins", while the service and attribution get it with its '-'.
            const std::string key = sdk_safe(p.key);
            switch (p.type) {
            case Type::STRING: list.push_back({key, p.GetString()}); break;
            case Type::INTEGER: list.push_back({key, static_cast<int64_t>(p.GetInt())}); break;
            case Type::FLOAT: list.push_back({key, static_cast<double>(p.GetFloat())}); break;
            case Type::BOOLEAN: list.push_back({key, static_cast<int64_t>(p.GetBool() ? 1 : 0)}); break;
            default: break;
            }
        }
        platform::AnalyticsSdk::LogEvent(sdk_safe(name), list);
    }
    // 3. Attribution: every value as text, also for an event without any.
    platform::AttributionSdk::Map texts;
    // KnownType names the same four types as the two switches above, so a new type has to be added
    // in all three places.
    for (const KVP& p : parameters)
        if (KnownType(p.type))
            texts.emplace_back(p.key, p.GetString());
    ZindleAttribution::Event(name, texts);
}

void Analytics::Flush()
{
    platform::AnalyticsService::FlushEvents();
}

void Analytics::LogException(const std::exception& e, bool isFatal)
{
    (void)isFatal;
    platform::CrashReportSdk::LogException(TypeName(e), e.what());
}

void Analytics::LogException(std::string_view message, bool isFatal)
{
    (void)isFatal;
    platform::CrashReportSdk::LogException("error", message);
}

void Analytics::LogStartup(engine::UtcDateTime saveFileCreationDate, int32_t coins)
{
    State& s = S();
    if (s.startupLogged)
        return;
    s.startupLogged = true;
    const auto age = engine::Clock::UtcNow() - saveFileCreationDate;
    // The cast drops the part day and the division below the part week: 20 days give 2 weeks, 6
    // days give 0.
    const auto days = std::chrono::duration_cast<std::chrono::days>(age).count();
    // A creation date ahead of the clock counts as a new save.
    const int32_t weeks = days > 0 ? ClampToInt(static_cast<double>(days / 7)) : 0;
    // The store sells no distance doubler: that key carries the coin
    // doubler's flag.
    _LogEvent("Startup", {
                             {"saveAgeInWeeks", weeks},
                             {"coinsInBank", coins},
                             {"iapAnything", GameData::HasInAppPurchasedAnything()},
                             {"adsPurchased", GameData::HasPaidToRemoveAds()},
                             {"coinDoublerPurchased", GameData::HasCoinDoubler()},
                             {"distanceDoublerPurchased", GameData::HasCoinDoubler()},
                         });
}

void Analytics::LogOnline()
{
    State& s = S();
    if (s.onlineLogged)
        return;
    // Set before the result is known: the test answers through a callback, and a second call in
    // between would otherwise start another test and log twice.
    s.onlineLogged = true;
    if (!ZindleConnectivity::Reachable()) {
        _LogOnline("Offline");
        return;
    }
    // The callback gets only a weak pointer. The state alone owns the counter, so replacing the
    // state in ResetForTesting frees it, and a late answer then finds it expired.
    std::weak_ptr<int> asked = s.generation;
    ZindleConnectivity::PingTest([asked](bool passed) {
        if (asked.expired())
            return;
        _LogOnline(passed ? "Online" : "Offline");
    });
}

void Analytics::_LogOnline(std::string_view value)
{
    _LogEvent("LogOnline", {{"value", value}});
}

// Logs the screen being left, not the one opening. With Menu opened at 0 s, Shop at 10 s and Game
// at 13.9 s, opening Shop logs Menu with 10 s, previous "nil" and next Shop; opening Game logs
// Shop with 3 s, previous Menu and next Game. The last screen stays unreported until another one
// opens.
void Analytics::OpenScreen(std::string_view screenName)
{
    State& s = S();
    if (!s.pauseListenerRegistered) {
        s.pauseListenerRegistered = true;
        s.pauseToken = GameManager::onApplicationPause.Subscribe([](bool p) { LastScreenPauseStatusChecker(p); });
    }
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    // A change within 250 ms leaves the record as it is, and opening the recorded screen again
    // neither logs nor restarts its time.
    if (s.lastScreen && *s.lastScreen != screenName && now - s.lastScreenTime > std::chrono::milliseconds(250)) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - s.lastScreenTime).count();
        _LogEvent("Screen", {
                                {"name", *s.lastScreen},
                                {"timeSpent", ClampToInt(static_cast<double>(seconds))},
                                {"previous", s.lastScreen2 ? *s.lastScreen2 : std::string("nil")},
                                {"next", screenName},
                            });
        // A moved-from optional still holds a value, so the reset is needed for the test below to
        // store the new screen. The event above has copied the name by then.
        s.lastScreen2 = std::move(s.lastScreen);
        s.lastScreen.reset();
    }
    if (!s.lastScreen) {
        s.lastScreen = std::string(screenName);
        s.lastScreenTime = now;
    }
}

// Takes background time out by moving the screen's start forward. A screen opened at 0 s, with a
// pause from 10 s to 40 s, gets the start 30 s; left at 45 s, it counts 15 s.
void Analytics::LastScreenPauseStatusChecker(bool pausing)
{
    State& s = S();
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    if (pausing) {
        s.pauseTime = now;
        return;
    }
    // If the clock was set back during the pause the difference would be negative and lengthen the
    // screen's time, so the start stays put.
    if (now > s.pauseTime)
        s.lastScreenTime += now - s.pauseTime;
}

void Analytics::GainResource(std::string_view currency, int32_t amount, std::string_view itemType,
                             std::string_view itemId)
{
    // Zero and negative amounts are dropped before either receiver sees them. Spending goes
    // through SpendResource with a positive amount, as the Flow value gives the direction.
    if (amount <= 0)
        return;
    platform::ResourceFlowSdk::ResourceEvent(platform::ResourceFlowSdk::Flow::Source, currency, amount, itemType,
                                             itemId);
    _LogEvent("GainResource-" + std::string(currency), {{"type", itemType}, {"id", itemId}, {"count", amount}});
}

void Analytics::SpendResource(std::string_view currency, int32_t amount, std::string_view itemType,
                              std::string_view itemId)
{
    if (amount <= 0)
        return;
    platform::ResourceFlowSdk::ResourceEvent(platform::ResourceFlowSdk::Flow::Sink, currency, amount, itemType,
                                             itemId);
    _LogEvent("SpendResource-" + std::string(currency), {{"type", itemType}, {"id", itemId}, {"count", amount}});
}

// The receipt is JSON within JSON: the outer object has TransactionID and Payload, and Payload is
// a text that must be parsed again to reach the signature. If either level is not an object or one
// of these entries is absent, nothing is sent to either receiver.
void Analytics::Transaction(std::string_view productId, double price, std::string_view currency,
                            std::string_view receipt)
{
    using nlohmann::json;
    const json parsed = engine::JsonLimits::Parse<json>(receipt);
    if (!parsed.is_object())
        return;
    const auto transaction = parsed.find("TransactionID");
    const auto payloadText = parsed.find("Payload");
    if (transaction == parsed.end() || payloadText == parsed.end() || !payloadText->is_string())
        return;
    const json payload = engine::JsonLimits::Parse<json>(payloadText->get_ref<const std::string&>());
    if (!payload.is_object())
        return;
    const auto signature = payload.find("signature");
    if (signature == payload.end())
        return;
    // TransactionID and signature need only be present: with another JSON type they become an
    // empty text and the purchase is still sent, whereas a Payload that is not text has already
    // ended the call.
    const std::string receiptData = transaction->is_string() ? transaction->get<std::string>() : std::string();
    const std::string signatureText = signature->is_string() ? signature->get<std::string>() : std::string();
    platform::AnalyticsService::Transaction(productId, price, currency, receiptData, signatureText);
    ZindleAttribution::PurchaseEvent(productId, currency, DoubleText(price), "1");
}

// ---- events ----

void Analytics::GameOver(float distance, bool ghostRun, std::string_view theme)
{
    // The distance is rounded down before it is clamped, so 812.9 is sent as 812. One finished run
    // makes two events, this one and ThemeUsed.
    _LogEvent("GameOver", {{"type", ghostRun ? "Ghost" : "Normal"},
                           {"travelled", ClampToInt(std::floor(static_cast<double>(distance)))}});
    ThemeUsed(theme, ghostRun, false);
}

void Analytics::GameReplay(std::string_view theme)
{
    // A replay shares the GameOver name, told apart by its type, and carries no "travelled" value.
    _LogEvent("GameOver", {{"type", "Replay"}});
    ThemeUsed(theme, false, true);
}

void Analytics::ThemeUsed(std::string_view theme, bool ghostRun, bool replay)
{
    // ghostRun is tested first, so it wins if both flags are set.
    _LogEvent("ThemeUsed", {{"theme", theme}, {"type", ghostRun ? "Ghost" : replay ? "Replay" : "Normal"}});
}

void Analytics::CostumePartSelected(int costumeIndex, int32_t location)
{
    // The event carries the id that the costumeIdAt hook gives for the index, not the index
    // itself.
    _LogEvent("CostumeSelected", {{"id", costumeIdAt.Invoke(costumeIndex)}, {"location", location}});
}

void Analytics::PresentCollected(int32_t value)
{
    _LogEvent("PresentCollected", {{"currency", "coins"}, {"ammount", value}});
}

void Analytics::PrizeAwarded(int costumeIndex, int32_t location, bool wasAvailable)
{
    _LogEvent("Prize",
              {{"costumeId", costumeIdAt.Invoke(costumeIndex)}, {"location", location}, {"wasAvailable", wasAvailable}});
}

void Analytics::WheelSpin(std::string_view type, int32_t enhancements)
{
    _LogEvent("WheelSpin", {{"type", type}, {"enhancements", enhancements}});
}

void Analytics::ReviveScreenOption(std::string_view option)
{
    _LogEvent("ReviveScreen", {{"option", option}});
}

void Analytics::HeadStartScreen(std::string_view type, std::string_view option)
{
    _LogEvent("HeadStartScreen", {{"type", type}, {"option", option}});
}

void Analytics::HatchedEgg(int32_t tier)
{
    _LogEvent("EggHatched", {{"tier", tier}});
}

void Analytics::SharedReplay(bool stored)
{
    _LogEvent("ReplayShared", {{"type", stored ? "reshare" : "new"}});
}

void Analytics::ReplayChallenge(bool accepted, bool challenged)
{
    // challenged counts only for an accepted replay; a refused one is "Rejected" whatever its
    // value.
    _LogEvent("ReplayChallenge", {{"result", !accepted ? "Rejected" : challenged ? "Challenged" : "Watched"}});
}

void Analytics::AdvertisingEvent(std::string_view zone, std::string_view result)
{
    _LogEvent("Ad", {{"zone", zone}, {"result", result}});
}

void Analytics::RewardAdSuccess(std::string_view placement)
{
    _LogEvent("AdWatched", {{"type", "reward"}, {"id", placement}});
}

void Analytics::InterstitialAdSuccess()
{
    _LogEvent("AdWatched", {{"type", "interstitial"}});
}

void Analytics::IAPEvent(std::string_view action, std::string_view product)
{
    _LogEvent("IAP", {{"action", action}, {"product", product}});
}

void Analytics::CoinsForProductEvent(std::string_view action, std::string_view product, int32_t cost)
{
    _LogEvent("CoinsForProduct", {{"action", action}, {"product", product}, {"cost", cost}});
}

void Analytics::SocialEvent(std::string_view network, std::string_view action)
{
    _LogEvent("SocialEvent", {{"network", network}, {"action", action}});
}

void Analytics::xPromoResponded(bool accepted, std::string_view gameName)
{
    _LogEvent("xPromo", {{"game", gameName}, {"result", AcceptedText(accepted)}});
}

void Analytics::ZindleScreenBanner(std::string_view bannerName, bool accepted)
{
    _LogEvent("ZindleScreenBanner", {{"game", bannerName}, {"result", AcceptedText(accepted)}});
}

void Analytics::GameOverBannerDisplayed(std::string_view bannerName)
{
    _LogEvent("GameOverBanner_shown", {{"banner", bannerName}});
}

void Analytics::GameOverBanner(std::string_view bannerName, bool accepted)
{
    _LogEvent("GameOverBanner", {{"banner", bannerName}, {"result", AcceptedText(accepted)}});
}

void Analytics::NotificationOffer(std::string_view offer, bool accepted)
{
    _LogEvent("NotificationOffer", {{"offer", offer}, {"result", AcceptedText(accepted)}});
}

void Analytics::PopupOfferDismissed(std::string_view offer, std::string_view label, bool accepted, int32_t seconds,
                                    int32_t templateIndex)
{
    // Lower case, unlike AcceptedText, and used twice: an accepted offer "starter" also sends
    // "starter__accepted" as the joined value.
    const std::string result = accepted ? "accepted" : "declined";
    _LogEvent("PopupOfferDismissed", {
                                         {"result", result},
                                         {"label", label},
                                         {"offer", offer},
                                         {"timeInSeconds", seconds},
                                         {"offer_and_result", std::string(offer) + "__" + result},
                                         {"template", templateIndex},
                                     });
}

// ---- start-up ----

void Analytics::Setup()
{
    platform::ResourceFlowSdk::Initialize(platform::ApplicationInfo::Version());
    State& s = S();
    // Drops what an earlier Setup subscribed before its tokens are overwritten; otherwise a second
    // call would leave two handlers, each sending at every pause.
    Global::onApplicationPause.Unsubscribe(s.backgroundToken);
    Global::onApplicationQuit.Unsubscribe(s.quitToken);
    // The engine's service sends when asked; the two SDKs send their
    // batches by themselves and the rest at these moments too.
    auto sendAll = [] {
        Flush();
        platform::AnalyticsSdk::Send();
        platform::ResourceFlowSdk::Send();
    };
    // Sends on the way into the background only; the return comes through the same event with
    // false.
    s.backgroundToken = Global::onApplicationPause.Subscribe([sendAll](bool paused) {
        if (paused)
            sendAll();
    });
    s.quitToken = Global::onApplicationQuit.Subscribe(sendAll);
}

void Analytics::ResetForTesting()
{
    // The handlers must go before the state is replaced: their tokens live in it, and afterwards
    // nothing could remove them. The fresh state also clears the once-only flags, so Startup and
    // LogOnline can be logged again.
    State& s = S();
    GameManager::onApplicationPause.Unsubscribe(s.pauseToken);
    Global::onApplicationPause.Unsubscribe(s.backgroundToken);
    Global::onApplicationQuit.Unsubscribe(s.quitToken);
    s = State{};
}

} // namespace korvan
