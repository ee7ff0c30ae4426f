#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/Clock.h"
#include "engine/base/Event.h"
#include "ui/CultureInfo.h"
#include "ui/FormatArg.h"
#include "ui/RemoteTextSource.h"
#include "ui/SnapshotEvent.h"

namespace korvan {

// Every text the player reads, looked up by key in one table for the
// device's language.
//
// The table is merged once, at first use, from the packaged JSON tables:
// "Common/Translation/<lang>", then "<root>/Translation/<lang>", then the
// global object's extra common sets ("Common/Translation/<set>/<lang>") and
// extra game sets ("<root>/Translation/<set>/<lang>"), later sets winning
// key by key. Afterwards the server's patch tables are merged over it: the
// patch document (an object whose "Tables" array lists base addresses) is
// fetched through the remote source, then "<base>/<lang>.json" of every
// entry; a patch that changed a text raises onUpdateTranslationTable. The
// patch is fetched again on the first lookup after its expiry (the cache's
// expiry but at least 5 minutes, or 1 hour after any failure).
//
// Texts from data and servers mark keys with the prefix "t9n:" (Str).
// Placeholders are replaced by the game's own composite formatting; a text
// whose placeholders do not fit its arguments is shown as it stands.
//
// Main thread only. Any member that reads the table creates the service
// first (language, culture, table) and starts a patch when one is due.
class Translation {
public:
    // Key -> text; a key whose table value was not a JSON string has no text.
    using Table = std::map<std::string, std::optional<std::string>, std::less<>>;

    // The supported languages: exactly the codes the language choice gives.
    static constexpr std::array<std::string_view, 18> ValidLanguages{
        "en", "cs", "zh-CN", "ja", "fr", "de", "ko", "it", "ru",
        "zh-TW", "sv", "da", "vi", "id", "th", "es", "no", "pt-PT",
    };
    static constexpr std::string_view T9N_PREFIX = "t9n:";
    // Retry times of the patch.

    // The language code chosen when the service was created.
    static const std::string& Language();
    static bool isEnglish();
    // The culture numbers are formatted in.
    static const CultureInfo& Culture();

    // True when the table exists and holds the key.
    static bool Has(std::string_view key);
    // The key's text (empty when its table value was not a text); the key
    // itself when the table lacks it or there is no table.
    static std::string Get(std::string_view key);
    // Null or empty gives the empty text; a text beginning "t9n:" (exact
    // case) gives Get of the rest; any other text is returned unchanged.
    static std::string Str(std::string_view input);
    static std::string Str(const char* input);
    // Get(key) with its placeholders replaced by the arguments, numbers
    // written in the language's culture; the text as it stands when its
    // placeholders are malformed or name missing arguments.
    static std::string Format(std::string_view key, std::span<const FormatArg> args);
    static std::string Format(std::string_view key, std::initializer_list<FormatArg> args);
    // The same formatting of a given text (already translated).
    static std::string FormatText(std::string_view text, std::span<const FormatArg> args);
    static std::string FormatText(std::string_view text, std::initializer_list<FormatArg> args);

    // Raised once when a patch changed at least one text. Listeners
    // subscribe and unsubscribe themselves; one that does so while the event
    // is raised changes nothing in that dispatch.
    static SnapshotEvent<> onUpdateTranslationTable;
    // When the current patch content expires; the minimum date: not yet set.
    static engine::UtcDateTime patchContentExpires;
    // A patch is under way.
    static bool patching;
    // Where the patch comes from (installed by the online services).
    static RemoteTextSource patchSource;
    // The device's system language name; SystemLanguage::Current when unset.
    static std::function<std::string()> systemLanguageSource;

    // The code of a system language name ("German" -> "de"); "en" for every
    // language without a table set.
    static std::string SetupLanguage(std::string_view systemLanguage);

    // ---- inner operations (also used by tests) ----
    static void BuildTranslationTable();
    static void ClearTranslationTable();
    static void LoadTranslationTable(std::string_view language);
    // The packaged text at the path, parsed; nullopt when missing or not a table.
    static std::optional<Table> TextAssetToTable(std::string_view path);
    // nullopt when the text is not a JSON object.
    static std::optional<Table> JsonToTable(std::string_view text);
    // Adds and changes the texts of newTable in oldTable (never removes);
    // true when something was added or changed.
    static bool UpdateTranslationTable(const Table& newTable, Table& oldTable);
    static bool patchExpired();
    static void PatchTranslationTable();
    // Whether any table was found for the language.
    static bool HasTable();

    // Forgets the service and its patch state (tests); replies of patches
    // still under way are ignored.
    static void ResetForTesting();

private:
    Translation() = default;
    static Translation& Instance();
    static void MergeOver(const Table& table);
    static void EndPatch(bool failed);
    static void OnPatchDocument(const std::string& address, const std::string& reply);
    struct PatchTables;
    static void CountDown(const std::shared_ptr<PatchTables>& state);

    std::string language_;
    CultureInfo culture_;
    std::optional<Table> lookupTable_;

    static std::unique_ptr<Translation> instance;
    static uint64_t generation;
};

} // namespace korvan
