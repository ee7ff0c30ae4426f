/*
 * Turns a locale text into a language name by table lookup, with Chinese handled apart because its
 * name depends on the script or region. Current chains the steps: it takes the locale from the
 * environment, converts it, and asks the engine only when the result is "Unknown". The class keeps
 * no state, so a changed environment shows at the next call.
 */
#include "ui/SystemLanguage.h"

#include <array>
#include <cstdlib>

#include "engine/scene/Engine.h"
#include "engine/input/Input.h"

namespace korvan {

namespace {

struct LanguageRow {
    std::string_view code; // ISO 639-1 (or -2) code, lower case
    const char* name;
};

// Several codes may share one name, such as "he" and "iw", or "nb", "nn" and "no". There is no
// "zh" row because FromLocale handles that code before it searches here. Codes must stay lower
// case, since the search compares them with lowered text.
constexpr std::array<LanguageRow, 44> LANGUAGES{{
    {"af", "Afrikaans"},   {"ar", "Arabic"},     {"eu", "Basque"},      {"be", "Belarusian"},
    {"bg", "Bulgarian"},   {"ca", "Catalan"},    {"cs", "Czech"},       {"da", "Danish"},
    {"nl", "Dutch"},       {"en", "English"},    {"et", "Estonian"},    {"fo", "Faroese"},
    {"fi", "Finnish"},     {"fr", "French"},     {"de", "German"},      {"el", "Greek"},
    {"he", "Hebrew"},      {"iw", "Hebrew"},     {"hu", "Hungarian"},   {"is", "Icelandic"},
    {"id", "Indonesian"},  {"in", "Indonesian"}, {"it", "Italian"},     {"ja", "Japanese"},
    {"ko", "Korean"},      {"lv", "Latvian"},    {"lt", "Lithuanian"},  {"nb", "Norwegian"},
    {"nn", "Norwegian"},   {"no", "Norwegian"},  {"pl", "Polish"},      {"pt", "Portuguese"},
    {"ro", "Romanian"},    {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
    {"sk", "Slovak"},      {"sl", "Slovenian"},  {"es", "Spanish"},     {"sv", "Swedish"},
    {"th", "Thai"},        {"tr", "Turkish"},    {"uk", "Ukrainian"},   {"vi", "Vietnamese"},
}};

// Changes ASCII letters only, so the result does not depend on the C library's current locale.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// "zh_TW.UTF-8@x" -> {"zh", "tw"...}: the language and the following subtags.
std::string ChineseVariant(std::string_view rest)
{
    // Subtags after the language: a script ("hans", "hant") or a region.
    std::string lower = Lower(rest);
    size_t pos = 0;
    // The first subtag that is recognized decides, and others are passed over. "Hans-HK" therefore
    // gives "ChineseSimplified": the script comes before the region and wins.
    while (pos < lower.size()) {
        const size_t end = lower.find_first_of("_-", pos);
        const std::string tag = lower.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (tag == "hans" || tag == "cn" || tag == "sg")
            return "ChineseSimplified";
        if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo")
            return "ChineseTraditional";
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    // No subtag told the variant apart, as with a bare "zh".
    return "Chinese";
}

} // namespace

std::string SystemLanguage::FromLocale(std::string_view locale)
{
    // Drop the codeset and modifier ("de_DE.UTF-8@euro" -> "de_DE").
    const size_t cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos)
        locale = locale.substr(0, cut);
    // Tested after the cut, so that "C.UTF-8" counts as "C" too.
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return "Unknown";
    // Without a separator, sep is npos and substr takes the whole text as the language.
    const size_t sep = locale.find_first_of("_-");
    const std::string language = Lower(locale.substr(0, sep));
    if (language == "zh")
        return ChineseVariant(sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1));
    for (const LanguageRow& row : LANGUAGES)
        if (row.code == language)
            return row.name;
    return "Unknown";
}

std::string SystemLanguage::EnvironmentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to the empty text counts as unset. One set to "C" does not: LC_ALL=C
        // hides LANG=de_DE, and FromLocale then answers "Unknown".
        if (value && *value)
            return value;
    }
    return {};
}

std::string SystemLanguage::Current()
{
    const std::string fromEnvironment = FromLocale(EnvironmentLocale());
    if (fromEnvironment != "Unknown")
        return fromEnvironment;
    // The engine's input layer is asked only while the engine runs.
    if (engine::Engine::IsRunning())
        return engine::Input::systemLanguage();
    return "Unknown";
}

} // namespace korvan
