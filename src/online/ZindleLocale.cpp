/*
 * Finds the continent of a country code by looking it up in a map built once from a compact table
 * with one row per continent. An empty code is first replaced by the device's own country.
 */
#include "online/ZindleLocale.h"

#include <sstream>

#include "platform/DeviceLocale.h"

namespace korvan {

namespace {

struct ContinentRow {
    const char* continent;
    const char* countries;
};

// Codes are separated by blanks, and adjoining literals join into one string, so a row split over
// lines needs a blank at the break.
constexpr ContinentRow TABLE[] = {
    {"AF", "AO BF BI BJ BW CD CF CG CI CM CV DJ DZ EG EH ER ET GA GH GM GN GQ GW KE KM LR LS LY MA MG ML MR MU MW MZ NA "
           "NE NG RE RW SC SD SH SL SN SO ST SZ TD TG TN TZ UG YT ZA ZM ZW"},
    {"AN", "AQ BV GS HM TF"},
    {"AS", "AE AF AM AP AZ BD BH BN BT CC CN CX CY GE HK ID IL IN IO IQ IR JO JP KG KH KP KR KW KZ LA LB LK MM MN MO MV "
           "MY NP OM PH PK PS QA SA SG SY TH TJ TL TM TW UZ VN YE"},
    {"EU", "AD AL AT AX BA BE BG BY CH CZ DE DK EE ES EU FI FO FR FX GB GG GI GR HR HU IE IM IS IT JE LI LT LU LV MC MD "
           "ME MK MT NL NO PL PT RO RS RU SE SI SJ SK SM TR UA VA"},
    {"NA", "AG AI AN AW BB BL BM BS BZ CA CR CU DM DO GD GL GP GT HN HT JM KN KY LC MF MQ MS MX NI PA PM PR SV TC TT US "
           "VC VG VI"},
    {"OC", "AS AU CK FJ FM GU KI MH MP NC NF NR NU NZ PF PG PN PW SB TK TO TV UM VU WF WS"},
    {"SA", "AR BO BR CL CO EC FK GF GY PE PY SR UY VE"},
    {"--", "A1 A2 O1"},
};

} // namespace

const std::map<std::string, std::string, std::less<>>& ZindleLocale::country_continent()
{
    // Built once, under the language's guard for local statics, and never changed afterwards, so
    // the returned reference stays valid.
    static const std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> map;
        for (const ContinentRow& row : TABLE) {
            std::istringstream codes(row.countries);
            std::string code;
            // If a code stood in two rows, emplace would keep the first.
            while (codes >> code)
                map.emplace(code, row.continent);
        }
        return map;
    }();
    return table;
}

std::string ZindleLocale::GetCountryCode()
{
    return platform::DeviceLocale::CountryCode();
}

std::string ZindleLocale::GetContinentCode(std::string_view countryCode)
{
    // When the device has no country either, the code stays empty, isn't found and gives "--".
    std::string code = countryCode.empty() ? GetCountryCode() : std::string(countryCode);
    const auto& table = country_continent();
    auto it = table.find(code);
    return it == table.end() ? std::string("--") : it->second;
}

} // namespace korvan
