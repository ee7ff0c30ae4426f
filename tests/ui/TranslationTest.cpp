/*
 * Exercises the translation service from language choice through table loading, text formatting
 * and remote patching. The service keeps its state in static members, so the fixture points the
 * content root, clock, language source and patch source at test values and puts them back
 * afterwards. Table files, the global object and the patch source have to be in place before the
 * first lookup, because that lookup loads the tables and starts the first patch. A fake server
 * then answers the patch requests either at once or from a queue, which lets a test look at the
 * service halfway through a patch.
 */
#include "ui/Translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "core/Global.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/io/Resources.h"
#include "ui/CompositeFormat.h"
#include "ui/SystemLanguage.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvan::CompositeFormat;
using korvan::CultureInfo;
using korvan::FormatArg;
using korvan::Global;
using korvan::SystemLanguage;
using korvan::Translation;

namespace {

// UTF-8 bytes of the no-break space, which the French culture puts between groups of three digits.
// An ordinary space in the expected text would not match.
const char* NBSP = "\xC2\xA0";

// A global object that names the game's one extra set, and an extra common set.
class SharedGlobal : public Global {
public:
    // The returned name becomes a folder below Common/Translation, so this set is read from
    // Common/Translation/Framework/<code>.json.
    std::optional<std::vector<std::string>> GetAdditionalCommonTranslationFiles() const override
    {
        return std::vector<std::string>{"Framework"};
    }
    // The same scheme below the game's own folder: this set is read from
    // Game/Translation/Shared/<code>.json.
    std::optional<std::vector<std::string>> GetAdditionalTranslationFiles() const override
    {
        return std::vector<std::string>{"Shared"};
    }
};

// A patch server whose replies the test hands out when it chooses.
struct FakeServer {
    // Handed to the service as the reply to requestAddress; nullopt stands for a configuration
    // that gives no address at all.
    std::optional<std::string> patchAddress = "https://cdn.test/patch";
    // Replies by full address. An address that is not listed and one listed with nullopt look the
    // same to the service: both are failed fetches.
    std::map<std::string, std::optional<std::string>> texts;
    // Cache expiry reported for every address, or nullopt when the cache knows none.
    std::optional<engine::UtcDateTime> expiry;
    // When false, replies run inside the request itself, so a whole patch finishes within the
    // lookup that started it.
    bool deferred = false;
    // Each patch begins by asking for the address, so tests read this as the number of patches
    // started.
    int addressRequests = 0;
    std::deque<std::function<void()>> queued;

    // Common exit for both request kinds. Queued replies keep the order of the requests, so a test
    // can release them one stage at a time.
    void Answer(std::function<void()> reply)
    {
        if (deferred)
            queued.push_back(std::move(reply));
        else
            reply();
    }
    // Runs the oldest waiting reply and tells whether there was one. The reply leaves the queue
    // before it runs, because running it can make the service send its next request and append to
    // the same queue.
    bool FlushOne()
    {
        if (queued.empty())
            return false;
        auto reply = std::move(queued.front());
        queued.pop_front();
        reply();
        return true;
    }
    // Checks the queue again after each reply, so replies queued by the ones it runs are delivered
    // too, until nothing is left.
    void Flush()
    {
        while (!queued.empty()) {
            auto reply = std::move(queued.front());
            queued.pop_front();
            reply();
        }
    }
    // The callbacks capture this object's address, not a copy. The server must therefore stay
    // alive and in place for as long as the service may call the returned source.
    korvan::RemoteTextSource Source()
    {
        korvan::RemoteTextSource s;
        s.requestAddress = [this](korvan::RemoteTextSource::TextReply reply) {
            ++addressRequests;
            Answer([this, reply] { reply(patchAddress); });
        };
        s.fetchText = [this](const std::string& address, korvan::RemoteTextSource::TextReply reply) {
            // The text is looked up when the request is made, not when the reply is released, so
            // changing texts afterwards does not alter a reply already queued. The patch address
            // above is read only when its reply runs.
            auto it = texts.find(address);
            std::optional<std::string> text = it == texts.end() ? std::nullopt : it->second;
            Answer([reply, text] { reply(text); });
        };
        s.cachedExpiry = [this](const std::string&) { return expiry; };
        return s;
    }
};

// Gives each test its own content directory, a frozen clock and a service without state, with no
// patch source unless the test installs one.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep test processes running side by side from deleting each
        // other's files.
        dir_ = fs::temp_directory_path() / ("korvan-translation-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previousContent_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(dir_);
        // Names the game's own folder, which is why the tests write their game tables below
        // Game/Translation.
        Write("ResourceRoot.txt", "Game");
        // Both resets follow the change of content root, so that what is loaded next comes from
        // the new directory.
        Global::ResetCachesForTesting();
        Translation::ResetForTesting();
        Translation::patchSource = {};
        // Reads the member at call time, so a test can still change systemLanguage_ in its body
        // before the first lookup.
        Translation::systemLanguageSource = [this] { return systemLanguage_; };
        // With the clock fixed, expiry times can be compared exactly instead of within a
        // tolerance.
        engine::Clock::SetFixedUtcNow(start_);
    }
    void TearDown() override
    {
        // Only tests that called WithGlobal have a running engine to shut down.
        if (engine::Engine::IsRunning())
            engine::Engine::Shutdown();
        Translation::ResetForTesting();
        // Drops callbacks that may point into a FakeServer local to the test body, which is
        // already gone by now.
        Translation::patchSource = {};
        Translation::systemLanguageSource = nullptr;
        engine::Clock::SetFixedUtcNow(std::nullopt);
        engine::Resources::SetContentRoot(previousContent_);
        Global::ResetCachesForTesting();
        fs::remove_all(dir_);
    }

    // Creates missing parent folders first, since opening a stream does not. The temporary stream
    // closes at the end of its statement, so the whole text is on disk before the next lookup.
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative) << text;
    }

    // Needed only by tests that use the extra sets, and it must come before their first lookup,
    // when the sets are gathered.
    void WithGlobal()
    {
        engine::Engine::Init();
        engine::GameObject::Create("Global")->AddComponent<SharedGlobal>();
    }

    // Starts the service with the fake server installed.
    void StartWith(FakeServer& server)
    {
        // Installed before Language() is called, because that first call is what starts the
        // service and with it the patch. Without deferral the patch is already over when this
        // helper returns.
        Translation::patchSource = server.Source();
        (void)Translation::Language();
    }

    fs::path dir_, previousContent_;
    // Makes fr.json the table to load unless a test chooses another language.
    std::string systemLanguage_ = "French";
    engine::UtcDateTime start_ = engine::UtcDateTime(std::chrono::sys_days(std::chrono::year(2024) / 5 / 6));
};

// Names must match exactly, case included: "german" falls back to en, and so do languages without
// a table code such as Dutch. Plain "Chinese" also gives en, since only the simplified and
// traditional names have codes.
TEST(TranslationLanguage, SystemLanguagesMapToTheSupportedCodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Portuguese", "pt-PT"}, {"Norwegian", "no"},        {"ChineseSimplified", "zh-CN"},
        {"ChineseTraditional", "zh-TW"}, {"Czech", "cs"},    {"Vietnamese", "vi"},
        {"Dutch", "en"},         {"English", "en"},          {"Chinese", "en"},
        {"Unknown", "en"},       {"", "en"},                 {"german", "en"},
    };
    for (const auto& [language, code] : cases)
        EXPECT_EQ(Translation::SetupLanguage(language), code) << language;
    // A supported code without a culture would leave number formatting with nothing to go by, so
    // every code in the list is checked.
    for (std::string_view code : Translation::ValidLanguages)
        EXPECT_FALSE(CultureInfo::ForLanguage(code).name.empty()) << code;
}

// The encoding after the dot and the modifier after the @ sign play no part, the separator may be
// an underscore or a hyphen, and case is ignored. For Chinese the region or script decides: TW and
// HK give traditional, CN and Hans give simplified, and a bare zh stays "Chinese".
TEST(TranslationLanguage, LocalesGiveSystemLanguages)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "Portuguese"}, {"nb_NO", "Norwegian"}, {"nn_NO.UTF-8", "Norwegian"},
        {"zh_TW.UTF-8", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"}, {"zh-Hans-CN", "ChineseSimplified"},
        {"zh_CN.GB2312", "ChineseSimplified"}, {"zh", "Chinese"}, {"de_DE@euro", "German"},
        {"fr", "French"}, {"C", "Unknown"}, {"POSIX", "Unknown"}, {"C.UTF-8", "Unknown"},
        {"", "Unknown"}, {"xx_YY", "Unknown"}, {"EN_us", "English"},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(SystemLanguage::FromLocale(locale), language) << locale;
}

// Adds one variable at a time, weakest first, and leaves the earlier ones set. Each expectation
// can then only hold if the stronger variable really overrides the weaker.
TEST(TranslationLanguage, EnvironmentPrecedenceIsAllThenMessagesThenLang)
{
    struct Saved {
        const char* name;
        // Nullopt records that the variable was not set, which is different from set but empty and
        // is restored with unsetenv.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The value is copied before the variable is removed, because the pointer from getenv need
        // not stay valid after the environment changes.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(SystemLanguage::Current(), "German");
    ::setenv("LC_MESSAGES", "sv_SE.UTF-8", 1);
    EXPECT_EQ(SystemLanguage::Current(), "Swedish");
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(SystemLanguage::Current(), "Japanese");
    // The service takes the environment's language when no source is installed.
    Translation::ResetForTesting();
    // With no source installed the service has to ask SystemLanguage itself, where LC_ALL still
    // says Japanese.
    Translation::systemLanguageSource = nullptr;
    EXPECT_EQ(Translation::Language(), "ja");
    // Forgets "ja", so that the language of this faked environment does not carry over to later
    // tests.
    Translation::ResetForTesting();
    // The environment belongs to the whole process, so later tests would otherwise see the values
    // set here.
    for (const Saved& s : saved) {
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}

TEST_F(TranslationTest, LaterSetsWinKeyByKeyAndKeepEarlierKeys)
{
    Write("Common/Translation/fr.json", R"({"common.a":"commun a","common.b":"commun b","broken":5})");
    Write("Game/Translation/fr.json", R"({"common.b":"jeu b","game.c":"jeu c","game.d":"jeu d"})");
    Write("Common/Translation/Framework/fr.json", R"({"game.d":"cadre d"})");
    Write("Game/Translation/Shared/fr.json", R"({"game.c":"partagé c","game.d":"partagé d"})");
    // A decoy: the language is French, so this text for common.a must not appear.
    Write("Game/Translation/en.json", R"({"common.a":"english"})");
    WithGlobal();

    EXPECT_EQ(Translation::Language(), "fr");
    EXPECT_FALSE(Translation::isEnglish());
    EXPECT_EQ(Translation::Get("common.a"), "commun a");
    EXPECT_EQ(Translation::Get("common.b"), "jeu b");
    EXPECT_EQ(Translation::Get("game.c"), "partagé c");
    EXPECT_EQ(Translation::Get("game.d"), "partagé d");
    // A value that is not a text is a key with no text.
    EXPECT_TRUE(Translation::Has("broken"));
    EXPECT_EQ(Translation::Get("broken"), "");
    // An unknown key comes back as its own text, while the key above, which exists without a text,
    // gives an empty one. Has is the way to tell the two apart.
    EXPECT_FALSE(Translation::Has("missing.key"));
    EXPECT_EQ(Translation::Get("missing.key"), "missing.key");
}

// One file is valid JSON but not an object, the other does not parse. Both are skipped without an
// error, no table exists, and Format returns the bare key without using its arguments.
TEST_F(TranslationTest, MissingTablesShowKeysAndBadTablesAreSkipped)
{
    systemLanguage_ = "German";
    Write("Common/Translation/de.json", "[1, 2, 3]");
    Write("Game/Translation/de.json", "{ not json");
    EXPECT_EQ(Translation::Language(), "de");
    EXPECT_FALSE(Translation::HasTable());
    EXPECT_FALSE(Translation::Has("common.restart"));
    EXPECT_EQ(Translation::Get("common.restart"), "common.restart");
    EXPECT_EQ(Translation::Format("gameoverscreen.best", {1234}), "gameoverscreen.best");
    // The prefix is removed before the lookup, so the fallback shows the key without it.
    EXPECT_EQ(Translation::Str("t9n:popup.okay"), "popup.okay");
}

// Neither base folder has a Thai file here, so the extra set cannot merge into an existing table
// and has to create it.
TEST_F(TranslationTest, ExtraSetsStartATableWhenTheLanguageHasNoBaseTable)
{
    systemLanguage_ = "Thai";
    Write("Game/Translation/Shared/th.json", R"({"popup.okay":"ตกลง"})");
    WithGlobal();
    EXPECT_EQ(Translation::Get("popup.okay"), "ตกลง");
}

TEST_F(TranslationTest, StrLooksUpOnlyTheExactPrefix)
{
    Write("Common/Translation/fr.json", R"({"popup.okay":"D'accord","":"vide"})");
    // The cast selects the const char* overload. A null pointer is valid input there and gives an
    // empty text.
    EXPECT_EQ(Translation::Str(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Translation::Str(""), "");
    EXPECT_EQ(Translation::Str("t9n:popup.okay"), "D'accord");
    EXPECT_EQ(Translation::Str("t9n:"), "vide");
    // The prefix is case-sensitive, so this is ordinary text and is returned whole, prefix
    // included.
    EXPECT_EQ(Translation::Str("T9N:popup.okay"), "T9N:popup.okay");
    EXPECT_EQ(Translation::Str("popup.okay"), "popup.okay");
    EXPECT_EQ(Translation::Str(std::string("t9n:popup.okay")), "D'accord");
}

TEST_F(TranslationTest, FormatUsesTheLanguagesCultureAndShowsBadTextsAsTheyStand)
{
    Write("Common/Translation/fr.json", R"({
        "missions.rankingdistance": "{0:N0} m parcourus, {1:N0} m restants",
        "boosts.durationmsg": "Durée : {0:N1} s",
        "printf": "%s%n%x {0}",
        "bad.open": "{0",
        "bad.index": "{0} et {1}",
        "bad.close": "a } b",
        "bad.name": "{name}",
        "bad.format": "{0:Q}"
    })");
    EXPECT_EQ(Translation::Culture().name, "fr-FR");
    EXPECT_EQ(Translation::Format("missions.rankingdistance", {int64_t{1234567}, 89}),
              std::string("1") + NBSP + "234" + NBSP + "567 m parcourus, 89 m restants");
    // 12.25 lies exactly between two one-digit results and rounds away from zero to 12,3, with the
    // French decimal comma.
    EXPECT_EQ(Translation::Format("boosts.durationmsg", {12.25}), "Durée : 12,3 s");
    // Percent sequences have no meaning to the formatter; only braces do, so the text passes
    // through and {0} alone is replaced.
    EXPECT_EQ(Translation::Format("printf", {"x"}), "%s%n%x x");
    // These cover an unclosed brace, an index beyond the single argument, a stray closing brace, a
    // name in place of an index and an unknown format letter. Format then falls back to the raw
    // table text, so a faulty translation still shows something.
    for (const char* key : {"bad.open", "bad.index", "bad.close", "bad.name", "bad.format"})
        EXPECT_EQ(Translation::Format(key, {7}), Translation::Get(key)) << key;
    EXPECT_EQ(Translation::Format("no.such.key", {7}), "no.such.key");
}

TEST(CompositeFormatTest, PlaceholdersAndNumberFormats)
{
    const CultureInfo en = CultureInfo::ForLanguage("en");
    const CultureInfo de = CultureInfo::ForLanguage("de");
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const CultureInfo* culture;
        // Nullopt means TryFormat must refuse the format as a whole, not return a partly filled
        // text.
        std::optional<std::string> expected;
    };
    // Midpoints round away from zero: 0.125 as N2 gives 0.13 and 2.25 as F1 gives 2.3. A result
    // that rounds to zero loses its sign, so -0.4 as F0 is 0. A blank is accepted after the index
    // but not before it, D refuses fractions, and a number format on a text argument is ignored.
    // Huge widths, precisions and indexes are refused instead of being attempted.
    const Case cases[] = {
        {"{0} + {1} = {2}", {1, 2, 3}, &en, "1 + 2 = 3"},
        {"{1}{0}{1}", {"a", "b"}, &en, "bab"},
        {"{{0}} {0}", {5}, &en, "{0} 5"},
        {"[{0,5}] [{0,-5}]", {42}, &en, "[   42] [42   ]"},
        {"{0:N0}", {int64_t{-1234567}}, &en, "-1,234,567"},
        {"{0:N}", {1234}, &en, "1,234.00"},
        {"{0:N1}", {1234.56}, &de, "1.234,6"},
        {"{0:N2}", {0.125}, &en, "0.13"},
        {"{0:F1}", {2.25}, &en, "2.3"},
        {"{0:F0}", {-0.4}, &en, "0"},
        {"{0:D4}", {42}, &en, "0042"},
        {"{0:X}", {255}, &en, "FF"},
        {"{0}", {0.1f}, &en, "0.1"},
        {"{0}", {1.5}, &de, "1,5"},
        {"{0}", {1e20}, &en, "1E+20"},
        {"{0}", {0.00001}, &en, "1E-05"},
        {"{0}", {true}, &en, "True"},
        {"{0:0m}", {1234.6}, &en, "1235m"},
        {"{0:+0}", {5}, &en, "+5"},
        {"{0:#,##0.0}", {1234567.25}, &en, "1,234,567.3"},
        {"{0:0.##}", {2.5}, &en, "2.5"},
        {"{0:0.00}", {2}, &en, "2.00"},
        {"{0:'x'0}", {3}, &en, "x3"},
        {"{0:N2}", {"text"}, &en, "text"},
        {"{ 0 }", {1}, &en, std::nullopt},
        {"{0 }", {1}, &en, "1"},
        {"{0", {1}, &en, std::nullopt},
        {"0}", {1}, &en, std::nullopt},
        {"{1}", {1}, &en, std::nullopt},
        {"{}", {1}, &en, std::nullopt},
        {"{-1}", {1}, &en, std::nullopt},
        {"{0,99999999}", {1}, &en, std::nullopt},
        {"{0:D2}", {1.5}, &en, std::nullopt},
        {"{0:Z}", {1}, &en, std::nullopt},
        {"{0:N999}", {1}, &en, std::nullopt},
        {"{0:0;0}", {1}, &en, std::nullopt},
        {"{0:0{}", {1}, &en, std::nullopt},
        {"{99999999999999999999}", {1}, &en, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompositeFormat::TryFormat(c.format, c.args, *c.culture), c.expected) << c.format;
}

// Releases the replies stage by stage. Table a is merged before table b, so new.key ends as B,
// while a's common.restart replaces the shipped text and popup.okay, which no patch mentions,
// stays.
TEST_F(TranslationTest, PatchTablesMergeInListOrderAndRaiseTheEventOnce)
{
    Write("Common/Translation/fr.json", R"({"common.restart":"Recommencer","popup.okay":"OK"})");
    FakeServer server;
    // The list mixes usable entries with a number, an empty text, a failed fetch and a reply that
    // is not a table. Those must be passed over without stopping the rest. Each usable entry is a
    // base address to which the language file, here /fr.json, is added.
    server.texts["https://cdn.test/patch"] =
        R"({"Tables":["https://cdn.test/a", 17, "", "https://cdn.test/missing", "https://cdn.test/b", "https://cdn.test/bad"], "Other": 1})";
    server.texts["https://cdn.test/a/fr.json"] = R"({"common.restart":"Rejouer","new.key":"A"})";
    server.texts["https://cdn.test/b/fr.json"] = R"({"new.key":"B"})";
    server.texts["https://cdn.test/bad/fr.json"] = "not a table";
    server.deferred = true;
    int events = 0;
    Translation::onUpdateTranslationTable.Subscribe([&] { ++events; });
    StartWith(server);

    EXPECT_TRUE(Translation::patching);
    ASSERT_TRUE(server.FlushOne()); // the address
    ASSERT_TRUE(server.FlushOne()); // the document: its expiry is set, the tables are on their way
    EXPECT_TRUE(Translation::patching);
    // The server reports no cache expiry, so the minimum life of five minutes applies.
    EXPECT_EQ(Translation::patchContentExpires, start_ + 5min);
    // Lookups while the patch is under way start no second patch, even past its expiry.
    engine::Clock::Advance(10min);
    // The table replies are still queued, so the shipped text has to be visible until the patch
    // completes.
    EXPECT_EQ(Translation::Get("common.restart"), "Recommencer");
    server.Flush();
    EXPECT_EQ(server.addressRequests, 1);
    EXPECT_FALSE(Translation::patching);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Translation::Get("common.restart"), "Rejouer");
    EXPECT_EQ(Translation::Get("new.key"), "B");
    EXPECT_EQ(Translation::Get("popup.okay"), "OK");
}

// The patch succeeds but its one text equals the shipped one. The event announces changed texts,
// not finished patches, so listeners are not made to refresh for nothing.
TEST_F(TranslationTest, APatchThatChangesNothingRaisesNoEvent)
{
    Write("Common/Translation/fr.json", R"({"common.restart":"Recommencer"})");
    FakeServer server;
    server.texts["https://cdn.test/patch"] = R"({"Tables":["https://cdn.test/a"]})";
    server.texts["https://cdn.test/a/fr.json"] = R"({"common.restart":"Recommencer"})";
    int events = 0;
    // Subscribed before the start because the replies are immediate: the patch has ended by the
    // time StartWith returns, and a later listener could not notice an event.
    Translation::onUpdateTranslationTable.Subscribe([&] { ++events; });
    StartWith(server);
    EXPECT_FALSE(Translation::patching);
    EXPECT_EQ(events, 0);
}

TEST_F(TranslationTest, PatchExpiryAndRetryTimes)
{
    struct Case {
        const char* name;
        std::optional<std::string> address;
        std::optional<std::string> document;
        std::optional<std::chrono::minutes> cacheExpiry;
        // Distance from the start time to the moment after which a new patch may begin.
        std::chrono::minutes expected;
    };
    // A patch without a usable document is tried again after 60 minutes, even if the cache would
    // expire after 10. With a Tables list, the cache expiry counts but never less than five
    // minutes: 1 becomes 5, and 90 stays 90. The lower-case "tables" row shows that the name must
    // match exactly.
    const Case cases[] = {
        {"no configuration", std::nullopt, std::nullopt, std::nullopt, 60min},
        {"no address", std::string(), std::nullopt, std::nullopt, 60min},
        {"unavailable", "u", std::nullopt, std::nullopt, 60min},
        {"empty", "u", std::string(), std::nullopt, 60min},
        {"not an object", "u", std::string("[]"), 10min, 60min},
        {"no tables", "u", std::string(R"({"tables":[]})"), 10min, 60min},
        {"tables not a list", "u", std::string(R"({"Tables":"x"})"), 10min, 60min},
        {"tables empty", "u", std::string(R"({"Tables":[]})"), 1min, 5min},
        {"only empty entries", "u", std::string(R"({"Tables":["", 3]})"), 1min, 5min},
        {"long cache life", "u", std::string(R"({"Tables":[]})"), 90min, 90min},
    };
    FakeServer server;
    int events = 0;
    for (const Case& c : cases) {
        Translation::ResetForTesting();
        engine::Clock::SetFixedUtcNow(start_);
        // Assigned in place instead of creating a new server, so the address captured by the
        // source callbacks stays valid across the rows.
        server = FakeServer();
        events = 0;
        server.patchAddress = c.address;
        if (c.address)
            server.texts[*c.address] = c.document;
        if (c.cacheExpiry)
            server.expiry = start_ + *c.cacheExpiry;
        Translation::onUpdateTranslationTable.Subscribe([&] { ++events; });
        StartWith(server);
        EXPECT_FALSE(Translation::patching) << c.name;
        EXPECT_EQ(Translation::patchContentExpires, start_ + c.expected) << c.name;
        EXPECT_EQ(events, 0) << c.name;

        // The next patch starts on the first lookup after the expiry, not before.
        engine::Clock::SetFixedUtcNow(start_ + c.expected);
        (void)Translation::Get("x");
        EXPECT_EQ(server.addressRequests, 1) << c.name;
        // At exactly the expiry the count was still 1, so the comparison is strict; a single tick
        // more is enough to start the second patch.
        engine::Clock::Advance(engine::Ticks(1));
        (void)Translation::Get("x");
        EXPECT_EQ(server.addressRequests, 2) << c.name;
    }
}

// Runs against the real content directory, so adding a shop item without its English name and
// description fails here. It does not use the fixture and therefore saves and restores the shared
// state itself.
TEST(ShippedTranslationTest, EnglishHasTheTextsOfTheShippedShopItems)
{
    const fs::path previous = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    Global::ResetCachesForTesting();
    Translation::ResetForTesting();
    Translation::systemLanguageSource = [] { return std::string("English"); };
    std::ifstream in(fs::path(KORVAN_TEST_CONTENT_DIR) / "Korvan" / "ShopItemDataSet.json");
    const nlohmann::json items = nlohmann::json::parse(in);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(items.at("data").empty());
    for (const nlohmann::json& item : items.at("data")) {
        const std::string id = item.at("id").get<std::string>();
        EXPECT_TRUE(Translation::Has("shopitem." + id)) << id;
        EXPECT_TRUE(Translation::Has("shopitem." + id + ".desc")) << id;
    }
    Translation::ResetForTesting();
    Translation::systemLanguageSource = nullptr;
    engine::Resources::SetContentRoot(previous);
    Global::ResetCachesForTesting();
}

// Without a source there is nothing to wait for, so the patch counts as failed at once: patching
// is already false and the next attempt is due after the same 60 minutes as other failures.
TEST_F(TranslationTest, NoPatchSourceRetriesAfterAnHour)
{
    EXPECT_EQ(Translation::Get("a"), "a");
    EXPECT_FALSE(Translation::patching);
    EXPECT_EQ(Translation::patchContentExpires, start_ + 60min);
}

} // namespace
