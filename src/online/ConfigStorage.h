#pragma once

#include <string>
#include <string_view>

namespace korvan {

// The game's configuration storage: the server folder where the remote
// documents are published (master configuration, remote settings, the
// connectivity test). Its address is a setting: SetRoot (the command line),
// else the environment variable KORVAN_SERVER. With none the game stays
// offline: no default address exists and the services keep their packaged
// or coded defaults. Only http and https addresses are taken.
class ConfigStorage {
public:
    static constexpr const char* ENVIRONMENT_VARIABLE = "KORVAN_SERVER";

    // Documents of the storage.
    static constexpr const char* MASTER_DOCUMENT = "config/master.json";
    static constexpr const char* SETTINGS_DOCUMENT = "settings.json";
    static constexpr const char* PING_DOCUMENT = "ping.txt";

    // The root address ending in "/", or empty when offline.
    static std::string Root();
    static bool IsOnline() { return !Root().empty(); }
    // root + path, or empty when offline.
    static std::string Resolve(std::string_view path);

    // False (nothing changed) for an address that is not http or https.
    static bool SetRoot(std::string_view address);
    // Offline, whatever the environment says.
    static void SetOffline();
    // Back to the environment variable.
    static void Reset();
};

} // namespace korvan
