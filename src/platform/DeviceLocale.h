#pragma once

#include <optional>
#include <string>

namespace platform {

// The device's current locale. Desktop stand-in: read from the process
// environment (LC_ALL, then LC_MESSAGES, then LANG, e.g. "de_DE.UTF-8"), or
// set by tests and the command line.
class DeviceLocale {
public:
    // Upper-case country of the locale ("DE"); empty for a locale without one.
    static std::string CountryCode();
    // Lower-case language of the locale ("de"); "en" when the environment has none.
    static std::string LanguageCode();

    // A locale name such as "de_DE" or "pt-BR"; nullopt reads the environment again.
    static void SetLocale(std::optional<std::string> name);
};

} // namespace platform
