#pragma once

#include <map>
#include <string>
#include <string_view>

namespace korvan {

// The device's country and the continent of a country.
class ZindleLocale {
public:
    // The country of the current locale (normally two upper-case letters;
    // empty for a locale without a country).
    static std::string GetCountryCode();
    // "AF", "AN", "AS", "EU", "NA", "OC", "SA", or "--" (the codes without a
    // continent); an empty argument uses the device's country. A code not in
    // the table (lower case, unknown, empty) gives "--".
    static std::string GetContinentCode(std::string_view countryCode = {});

    // The table: 252 country codes to continents, built on first use.
    static const std::map<std::string, std::string, std::less<>>& country_continent();
};

} // namespace korvan
