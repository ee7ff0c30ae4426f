/*
 * Turns a language code into number conventions by scanning a fixed table for an exact match and
 * copying that row's texts into a new CultureInfo.
 */
#include "ui/CultureInfo.h"

#include <array>

namespace korvan {

namespace {

// U+00A0 NO-BREAK SPACE, the group separator of the cultures that group with a space.
constexpr const char* NBSP = "\xC2\xA0";

struct CultureRow {
    std::string_view language;
    const char* name;
    const char* decimalSeparator;
    const char* groupSeparator;
};

// The size is written out, so an extra row fails to compile, while a missing one would leave a row
// of null pointers that an empty code matches.
constexpr std::array<CultureRow, 18> CULTURES{{
    {"en", "en-US", ".", ","},
    {"cs", "cs-CZ", ",", NBSP},
    {"zh-CN", "zh-CN", ".", ","},
    {"ja", "ja-JP", ".", ","},
    {"fr", "fr-FR", ",", NBSP},
    {"de", "de-DE", ",", "."},
    {"ko", "ko-KR", ".", ","},
    {"it", "it-IT", ",", "."},
    {"ru", "ru-RU", ",", NBSP},
    {"zh-TW", "zh-TW", ".", ","},
    {"sv", "sv-SE", ",", NBSP},
    {"da", "da-DK", ",", "."},
    {"vi", "vi-VN", ",", "."},
    {"id", "id-ID", ",", "."},
    {"th", "th-TH", ".", ","},
    {"es", "es-ES", ",", "."},
    {"no", "nb-NO", ",", NBSP},
    {"pt-PT", "pt-PT", ",", NBSP},
}};

} // namespace

CultureInfo CultureInfo::ForLanguage(std::string_view languageCode)
{
    // The match is exact and case-sensitive: "zh-TW" finds its row, but "zh" falls through to the
    // en-US result.
    for (const CultureRow& row : CULTURES) {
        if (row.language == languageCode)
            return CultureInfo{row.name, row.decimalSeparator, row.groupSeparator, "-"};
    }
    return CultureInfo{"en-US", ".", ",", "-"};
}

CultureInfo CultureInfo::Invariant()
{
    return CultureInfo{"", ".", ",", "-"};
}

} // namespace korvan
