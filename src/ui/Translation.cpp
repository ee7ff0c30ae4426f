/*
 * Builds one table of texts on first use and keeps it patched from a remote source. Lookups that
 * need the table go through Instance, which creates the service and starts a new patch once the
 * last one has expired. A patch runs from PatchTranslationTable through OnPatchDocument, which
 * requests one table per entry, to CountDown, where the last reply merges them all and raises the
 * event. The static patching flag spans that whole path, so each way out of it has to clear the
 * flag.
 */
#include "ui/Translation.h"
#include "engine/io/JsonLimits.h"
#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "engine/io/Resources.h"
#include "ui/CompositeFormat.h"
#include "ui/SystemLanguage.h"

namespace korvan {

std::unique_ptr<Translation> Translation::instance;
// Stamped into each patch's state. ResetForTesting raises it, so table replies carrying an older
// stamp are dropped.
uint64_t Translation::generation = 0;
SnapshotEvent<> Translation::onUpdateTranslationTable;
engine::UtcDateTime Translation::patchContentExpires = engine::Clock::MinValue();
bool Translation::patching = false;
RemoteTextSource Translation::patchSource;
std::function<std::string()> Translation::systemLanguageSource;

namespace {

struct LanguageCode {
    std::string_view systemLanguage;
    std::string_view code;
};

// Names must match those from SystemLanguage exactly: "nb_NO.UTF-8" becomes "Norwegian" there and
// "no" here. A name without a row, including plain "Chinese", ends up as "en".
constexpr std::array<LanguageCode, 17> LANGUAGE_CODES{{
    {"Czech", "cs"},
    {"Danish", "da"},
    {"French", "fr"},
    {"German", "de"},
    {"Indonesian", "id"},
    {"Italian", "it"},
    {"Japanese", "ja"},
    {"Korean", "ko"},
    {"Norwegian", "no"},
    {"Portuguese", "pt-PT"},
    {"Russian", "ru"},
    {"Spanish", "es"},
    {"Swedish", "sv"},
    {"Thai", "th"},
    {"Vietnamese", "vi"},
    {"ChineseSimplified", "zh-CN"},
    {"ChineseTraditional", "zh-TW"},
}};

} // namespace

// The state of one patch's table downloads.
struct Translation::PatchTables {
    uint64_t generation = 0;
    // One slot for each entry of the document's list, filled by index because replies may arrive
    // in any order.
    std::vector<std::optional<std::string>> slots;
    // Entries still unanswered; the merge waits until this is zero.
    size_t pending = 0;
};

// ---------------------------------------------------------------- language

std::string Translation::SetupLanguage(std::string_view systemLanguage)
{
    for (const LanguageCode& row : LANGUAGE_CODES)
        if (row.systemLanguage == systemLanguage)
            return std::string(row.code);
    return "en";
}

Translation& Translation::Instance()
{
    if (!instance) {
        // Kept in place before the table is built, so that listeners called
        // while the first patch answers can already look texts up.
        instance.reset(new Translation());
        const std::string systemLanguage = systemLanguageSource ? systemLanguageSource() : SystemLanguage::Current();
        instance->language_ = SetupLanguage(systemLanguage);
        instance->culture_ = CultureInfo::ForLanguage(instance->language_);
        BuildTranslationTable();
    }
    // Checked on every access, so an expired patch is renewed by the next lookup and needs no
    // timer. The lookup itself does not wait for a reply that comes later; it uses the table as it
    // is.
    if (patchExpired())
        PatchTranslationTable();
    return *instance;
}

const std::string& Translation::Language()
{
    return Instance().language_;
}

bool Translation::isEnglish()
{
    return Language() == "en";
}

const CultureInfo& Translation::Culture()
{
    return Instance().culture_;
}

// Leaves patchSource and systemLanguageSource installed; the next lookup builds a new service with
// them.
void Translation::ResetForTesting()
{
    instance.reset();
    ++generation;
    patchContentExpires = engine::Clock::MinValue();
    patching = false;
    onUpdateTranslationTable.Clear();
}

// ---------------------------------------------------------------- lookups

bool Translation::HasTable()
{
    return Instance().lookupTable_.has_value();
}

bool Translation::Has(std::string_view key)
{
    const Translation& t = Instance();
    return t.lookupTable_ && t.lookupTable_->find(key) != t.lookupTable_->end();
}

// Returns a copy, so the caller's text stays valid when a later patch rewrites the table.
std::string Translation::Get(std::string_view key)
{
    const Translation& t = Instance();
    if (t.lookupTable_) {
        auto it = t.lookupTable_->find(key);
        if (it != t.lookupTable_->end())
            return it->second.value_or(std::string());
    }
    return std::string(key);
}

std::string Translation::Str(std::string_view input)
{
    if (input.empty())
        return {};
    if (input.starts_with(T9N_PREFIX))
        return Get(input.substr(T9N_PREFIX.size()));
    return std::string(input);
}

std::string Translation::Str(const char* input)
{
    return input ? Str(std::string_view(input)) : std::string();
}

std::string Translation::FormatText(std::string_view text, std::span<const FormatArg> args)
{
    std::optional<std::string> formatted = CompositeFormat::TryFormat(text, args, Culture());
    return formatted ? std::move(*formatted) : std::string(text);
}

std::string Translation::FormatText(std::string_view text, std::initializer_list<FormatArg> args)
{
    // The list's array lives until the caller's full expression ends, so the span stays valid
    // throughout the call.
    return FormatText(text, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string Translation::Format(std::string_view key, std::span<const FormatArg> args)
{
    // A missing key comes back from Get as itself and is then formatted like any other text.
    return FormatText(Get(key), args);
}

std::string Translation::Format(std::string_view key, std::initializer_list<FormatArg> args)
{
    return Format(key, std::span<const FormatArg>(args.begin(), args.size()));
}

// ---------------------------------------------------------------- packaged tables

std::optional<Translation::Table> Translation::JsonToTable(std::string_view text)
{
    nlohmann::json json = engine::JsonLimits::Parse(std::string_view(text.data(), text.size()));
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    Table table;
    // {"a": "x", "b": 3} gives "a" the text "x" and "b" no text. Keeping "b" matters: Get then
    // answers with the empty text and not with the key.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.value().is_string())
            table[it.key()] = it.value().get<std::string>();
        else
            table[it.key()] = std::nullopt;
    }
    return table;
}

std::optional<Translation::Table> Translation::TextAssetToTable(std::string_view path)
{
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text)
        return std::nullopt;
    // A packaged text that is not a table is skipped like a missing one,
    // with a line saying so.
    auto table = JsonToTable(*text);
    if (!table)
        engine::Log::Warning("translation: " + std::string(path) + " is not a readable table; skipped");
    return table;
}

bool Translation::UpdateTranslationTable(const Table& newTable, Table& oldTable)
{
    // Old {a: 1, b: 2} with new {b: 3, c: 4} gives {a: 1, b: 3, c: 4} and true. Merging the same
    // table again gives false, which keeps a patch without news from raising the event. A key
    // without text replaces an existing text and counts as a change.
    bool changed = false;
    for (const auto& [key, text] : newTable) {
        auto it = oldTable.find(key);
        if (it == oldTable.end()) {
            oldTable.emplace(key, text);
            changed = true;
        } else if (it->second != text) {
            it->second = text;
            changed = true;
        }
    }
    return changed;
}

void Translation::MergeOver(const Table& table)
{
    // Extra sets and patches start a table of their own when the language
    // has no base table, so a language can be supplied by them alone.
    Translation& t = *instance;
    if (!t.lookupTable_)
        t.lookupTable_ = Table();
    UpdateTranslationTable(table, *t.lookupTable_);
}

void Translation::ClearTranslationTable()
{
    // Empties the table but keeps it in place, so HasTable still answers true afterwards.
    if (instance && instance->lookupTable_)
        instance->lookupTable_->clear();
}

void Translation::LoadTranslationTable(std::string_view language)
{
    // Uses the instance directly, so the service must exist before this is called.
    Translation& t = *instance;
    const std::string lang(language);
    const std::string root = Global::ResourceRoot();

    // Replaces the whole table, even with nothing when the common one is missing; the game's table
    // then takes its place. Sets read later override earlier ones key by key.
    t.lookupTable_ = TextAssetToTable("Common/Translation/" + lang);
    if (auto game = TextAssetToTable(root + "/Translation/" + lang)) {
        if (t.lookupTable_)
            UpdateTranslationTable(*game, *t.lookupTable_);
        else
            t.lookupTable_ = std::move(game);
    }

    // The extra set names come from the global object; before it exists
    // only the two base sets are read.
    const Global* global = Global::instance();
    if (!global)
        return;
    if (auto names = global->GetAdditionalCommonTranslationFiles()) {
        for (const std::string& f : *names)
            if (auto table = TextAssetToTable("Common/Translation/" + f + "/" + lang))
                MergeOver(*table);
    }
    if (auto names = global->GetAdditionalTranslationFiles()) {
        for (const std::string& f : *names)
            if (auto table = TextAssetToTable(root + "/Translation/" + f + "/" + lang))
                MergeOver(*table);
    }
}

void Translation::BuildTranslationTable()
{
    ClearTranslationTable();
    LoadTranslationTable(instance->language_);
    // Must come after loading: a patch answered at once would otherwise be overwritten by the
    // packaged tables.
    PatchTranslationTable();
}

// ---------------------------------------------------------------- patch

bool Translation::patchExpired()
{
    // The minimum date means that no patch has set an expiry yet; the first patch is started by
    // BuildTranslationTable, not by expiry.
    if (patchContentExpires == engine::Clock::MinValue() || patching)
        return false;
    return engine::Clock::UtcNow() > patchContentExpires;
}

void Translation::EndPatch(bool failed)
{
    // Success keeps the expiry that OnPatchDocument took from the source; failure replaces it with
    // the retry time.
    if (failed)
        patchContentExpires = engine::Clock::UtcNow() + RemoteTextSource::RETRY_AFTER_FAILURE;
    patching = false;
}

void Translation::PatchTranslationTable()
{
    // Set before the fetch, because a reply delivered inside Fetch clears it; set afterwards, it
    // would stay true and block every later renewal.
    patching = true;
    patchSource.Fetch(
        generation, [](const std::string& address, std::string reply) { OnPatchDocument(address, reply); },
        [] { EndPatch(true); });
}

void Translation::OnPatchDocument(const std::string& address, const std::string& reply)
{
    const uint64_t gen = generation;
    patchContentExpires = patchSource.ExpiryOf(address);

    nlohmann::json json = engine::JsonLimits::Parse(reply);
    // The order matters: operator[] on this non-const object would insert a missing "Tables", so
    // contains has to be asked first.
    if (json.is_discarded() || !json.is_object() || !json.contains("Tables") || !json["Tables"].is_array()) {
        EndPatch(true);
        return;
    }
    const nlohmann::json& tables = json["Tables"];
    auto state = std::make_shared<PatchTables>();
    state->generation = gen;
    state->slots.resize(tables.size());
    // The full count is set before the first request, so a reply that arrives inside the loop
    // cannot bring it to zero while other entries are still to be asked for.
    state->pending = tables.size();
    // With no entries or no way to fetch them, CountDown would never run, so the patch is ended
    // here.
    if (tables.empty() || !patchSource.fetchText) {
        EndPatch(false);
        return;
    }
    const std::string language = instance->language_;
    for (size_t i = 0; i < tables.size(); ++i) {
        const std::string base = tables[i].is_string() ? tables[i].get<std::string>() : std::string();
        // An unusable entry counts as answered with an empty slot; skipping it without counting
        // would leave the patch open forever.
        if (base.empty()) {
            CountDown(state);
            continue;
        }
        // Each callback shares ownership of the state, which keeps the slots alive until the last
        // reply is done with them.
        patchSource.fetchText(base + "/" + language + ".json", [state, i](std::optional<std::string> text) {
            if (state->generation != generation || state->pending == 0)
                return;
            state->slots[i] = std::move(text);
            CountDown(state);
        });
    }
}

void Translation::CountDown(const std::shared_ptr<PatchTables>& state)
{
    // The zero test comes first because the count is unsigned and would wrap around if lowered
    // again.
    if (state->pending == 0 || --state->pending > 0)
        return;
    // The reply that brings the count to zero merges every table in list order.
    bool changed = false;
    // An entry without text, or whose text is not a JSON object, is left out while the others
    // still merge. When two tables hold the same key, the later one in the list wins.
    for (const std::optional<std::string>& text : state->slots) {
        if (!text || text->empty())
            continue;
        if (auto table = JsonToTable(*text)) {
            Translation& t = *instance;
            if (!t.lookupTable_)
                t.lookupTable_ = Table();
            // Uses |= because a short-circuiting || would skip merging the remaining tables after
            // the first change.
            changed |= UpdateTranslationTable(*table, *t.lookupTable_);
        }
    }
    // Cleared before the event, so listeners find the patch finished and every table merged.
    patching = false;
    if (changed)
        onUpdateTranslationTable.Invoke();
}

} // namespace korvan
