#pragma once

#include <string>
#include <string_view>

namespace korvan {

// The device's system language as a language name ("English", "German",
// "ChineseSimplified"...), the form the engine's input layer reports.
// On the desktop it comes from the POSIX locale of the environment.
class SystemLanguage {
public:
    // The name of the language of a POSIX or BCP 47 locale text
    // ("de_DE.UTF-8", "pt-BR", "zh_TW", "nb_NO@euro"); "Unknown" when the
    // text names no language the table knows, or is "C" / "POSIX".
    static std::string FromLocale(std::string_view locale);

    // The locale that decides the language of messages: the first non-empty
    // of LC_ALL, LC_MESSAGES and LANG; empty when none is set.
    static std::string EnvironmentLocale();

    // The language of the environment locale when it names one, otherwise
    // the language the engine's input layer reports (or "Unknown" when the
    // engine is not running).
    static std::string Current();
};

} // namespace korvan
