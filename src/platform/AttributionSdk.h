#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/JsonLinesQueue.h"

namespace platform {

// The install-attribution SDK: a developer key and an app id, conversion
// data delivered to a named receiver, and events with a map of texts, among
// them its own predefined event and parameter names. It sends on its own
// schedule (in batches, and when Send is called). Desktop stand-in: no
// attribution server, so a conversion-data request is answered with the
// failure callback; the events go to "services/attribution.jsonl" in the
// data folder. Main thread.
class AttributionSdk {
public:
    // Text to text, in the order given.
    using Map = std::vector<std::pair<std::string, std::string>>;

    // The SDK's predefined event names.
    static constexpr const char* EVENT_PURCHASE = "purchase";
    static constexpr const char* EVENT_LEVEL_ACHIEVED = "level_achieved";
    static constexpr const char* EVENT_ACHIEVEMENT_UNLOCKED = "achievement_unlocked";
    // Its predefined parameter names.
    static constexpr const char* PARAM_CURRENCY = "currency";
    static constexpr const char* PARAM_REVENUE = "revenue";
    static constexpr const char* PARAM_QUANTITY = "quantity";
    static constexpr const char* PARAM_CONTENT_ID = "content_id";
    static constexpr const char* PARAM_LEVEL = "level";
    static constexpr const char* PARAM_SCORE = "score";
    static constexpr const char* PARAM_DESCRIPTION = "description";
    static constexpr const char* PARAM_SUCCESS = "success";

    static constexpr const char* FILE_NAME = "attribution.jsonl";
    static constexpr size_t BATCH = 50;

    // Receives the SDK's callbacks (registered under its object's name).
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void OnConversionDataSuccess(const std::string& data) = 0;
        virtual void OnConversionDataFail(const std::string& error) = 0;
        virtual void OnAppOpenAttribution(const std::string& data) = 0;
        virtual void OnAppOpenAttributionFailure(const std::string& error) = 0;
    };

    static void SetDeveloperKey(std::string_view key);
    static void SetAppId(std::string_view appId);
    // The callbacks of the conversion data go to the receiver registered
    // under this name once the SDK starts.
    static void GetConversionData(std::string_view receiverName);
    // Starts the SDK; without a developer key it stays off (false) and its
    // events are dropped.
    static bool InitSdk(std::string_view developerKey);
    static bool IsStarted();
    static std::string AppId();

    static void RegisterReceiver(std::string_view name, Receiver* receiver);
    static void UnregisterReceiver(Receiver* receiver);

    // A rich event, queued while the SDK has not been told it is off.
    static void TrackRichEvent(std::string_view name, const Map& values);
    static bool Send();

    static JsonLinesQueue& queue();
    static void Reset();
};

} // namespace platform
