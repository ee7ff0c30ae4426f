#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Event.h"
#include "online/UtcClock.h"
#include "platform/RemoteConfigService.h"

namespace korvan {

// Remote key-value settings with typed getters; a key without a remote
// value gives the caller's default. The settings are fetched and activated
// at start-up (Setup) and again every 15 minutes (Refresh, run every frame
// from the global object); onRefresh follows each activation.
//
// Callers write keys with "-"; the published settings carry "_" in their
// place. The service reads the document SETTINGS_DOCUMENT of the
// configuration storage; offline, every getter gives its default.
class CloudSettings {
public:
    static constexpr int REFRESH_MINUTES = 15;
    // Values fetched less than this long ago are reused by a fetch.
    static constexpr double FETCH_MINIMUM_AGE_SECONDS = 180.0;
    // Real seconds between fetch and activation, and between activation and onRefresh.
    static constexpr float ACTIVATION_DELAY_SECONDS = 5.0f;

    // The keys the game reads, as the callers write them.
    static constexpr const char* MESSAGES = "messages";
    static constexpr const char* MESSAGES_GLOBAL = "messages-global";
    static constexpr const char* ASK_FOR_AGE = "ask-for-age--android";
    static constexpr const char* GAMEOVER_BANNER_PREFIX = "gameover-banner-";
    static constexpr const char* CLOUDSAVE_NAGCOUNT = "cloudsave-nagcount";

    // Raised after freshly fetched values have been activated.
    static engine::Event<> onRefresh;

    // Starts the fetch-and-activate task and the instance-id task on the
    // global object; the next refresh is due 15 minutes later.
    static void Setup();
    // Setup when the refresh is due.
    static void Refresh();
    static bool HasExpired();
    static UtcTime expiry();

    static int32_t GetInt(std::string_view key, int32_t defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static bool GetBoolean(std::string_view key, bool defaultValue);
    // The service's value for the key with "-" made "_", and whether it is present.
    static std::pair<platform::RemoteConfigService::ConfigValue, bool> GetConfigValue(std::string_view key);

    // Raises onRefresh.
    static void HandleRemoteUpdate();
    // The service's instance-id token; empty until one arrives.
    static const std::string& InstanceId();

    // Forgets the expiry, the token and the frame hook (tests).
    static void ResetForTesting();
};

} // namespace korvan
