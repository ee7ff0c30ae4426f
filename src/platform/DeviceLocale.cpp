/*
 * Derives a country and a language code from one locale name, taken from the override or else from
 * the environment. Both getters fetch and split the name anew at each call, so a change of the
 * override shows at once.
 */
#include "platform/DeviceLocale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex localeMutex;
std::optional<std::string> localeOverride;

std::string LocaleName()
{
    {
        std::lock_guard lock(localeMutex);
        if (localeOverride)
            return *localeOverride;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to an empty text counts as unset and the next one is tried.
        if (v && *v)
            return v;
    }
    return {};
}

// "de_DE.UTF-8@euro" -> language "de", country "DE".
void Split(const std::string& name, std::string& language, std::string& country)
{
    std::string base = name.substr(0, name.find_first_of(".@"));
    // Both separators are taken, so "pt-BR" splits like "pt_BR".
    size_t sep = base.find_first_of("_-");
    language = base.substr(0, sep);
    country = sep == std::string::npos ? std::string() : base.substr(sep + 1);
    auto letters = [](const std::string& s) {
        for (char c : s) {
            // The cast matters: isalpha is undefined for negative char values.
            if (!std::isalpha(static_cast<unsigned char>(c)))
                return false;
        }
        return true;
    };
    // "C.UTF-8" leaves the base "C", which names no language; LanguageCode then answers "en".
    if (!letters(language) || language == "C" || language == "POSIX")
        language.clear();
    // A script part is not taken for a country: "zh_Hans_CN" gives "Hans_CN", which is cleared.
    if (!letters(country) || country.size() != 2)
        country.clear();
}
} // namespace

std::string DeviceLocale::CountryCode()
{
    std::string language, country;
    Split(LocaleName(), language, country);
    for (char& c : country)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return country;
}

std::string DeviceLocale::LanguageCode()
{
    std::string language, country;
    Split(LocaleName(), language, country);
    for (char& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language.empty() ? std::string("en") : language;
}

void DeviceLocale::SetLocale(std::optional<std::string> name)
{
    std::lock_guard lock(localeMutex);
    localeOverride = std::move(name);
}

} // namespace platform
