#pragma once

#include <string>
#include <string_view>

namespace korvan {

// The number conventions of one specific culture ("fr-FR", "de-DE"...):
// what the translated texts use when they format numbers. Only the parts the
// game formats are kept: the decimal separator, the group separator (every
// three digits) and the negative sign. Separators are UTF-8 texts, since
// several cultures group with a no-break space.
struct CultureInfo {
    std::string name;
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string negativeSign = "-";

    // The specific culture of a language code of Translation::ValidLanguages
    // ("fr" gives the French culture of France, "no" Norwegian Bokmål);
    // any other code gives the English culture of the United States.
    static CultureInfo ForLanguage(std::string_view languageCode);
    // The culture-independent conventions ("." and no grouping change).
    static CultureInfo Invariant();
};

} // namespace korvan
