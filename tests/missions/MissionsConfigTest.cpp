/*
 * Checks how a JSON document becomes a MissionsConfig and when one configuration may replace
 * another. Most tests pass a literal document to Read, which runs Setup on a fresh object, and
 * then inspect the public fields of the parsed records. The refusal test instead calls Setup twice
 * on one object, so that it can see a failed read leave the earlier content in place. Comparisons,
 * versions and dates are also tested through their own parse functions, because conditions, set
 * windows and the replacement rule build on them. The last test reads its document from disk.
 */
#include "missions/MissionsConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "missions/ConfigVersion.h"
#include "missions/MissionsDate.h"

using korvan::ConfigVersion;
using korvan::MissionsAchReward;
using korvan::MissionsComparison;
using korvan::MissionsConfig;
using korvan::MissionsDate;
using korvan::MissionsRecurs;

namespace {

engine::UtcDateTime Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0)
{
    using namespace std::chrono;
    // The day is cast to engine::Ticks before the hours are added, so the sum stays in that unit.
    // A tick is 100 ns: the date test reads the fraction .1234567 as Ticks(1234567). A day past
    // the end of its month is not rejected here; sys_days counts on into the next month.
    return time_point_cast<engine::Ticks>(sys_days(year(y) / m / d)) + hours(hh) + minutes(mm) + seconds(ss);
}

MissionsConfig Read(const std::string& text)
{
    MissionsConfig c;
    // A fatal ASSERT needs a function that returns void, so this one uses EXPECT. After a failed
    // read the calling test therefore goes on with whatever the object holds, and the message
    // prints both the error and the document.
    EXPECT_TRUE(c.Setup(text)) << c.lastError << "\n" << text;
    return c;
}

// Two tests share this document. The defaults test depends on its multipliers 1, 1.5 and 2.25 and
// on its three kinds of mission: scaled reward, explicit rewards and no reward. The refusal test
// depends on its single set and its date, so a change here has to be carried into both.
const char* RANKED = R"({
  "ranks": [
    {"id": "a", "stat": "distance_travelled", "value": 0, "multiplier": 1},
    {"id": "b", "title": "", "stat": "distance_travelled", "value": 1000, "multiplier": 1.5, "rewardId": "coins", "qty": 50},
    {"id": "c", "title": "Champion", "desc": "t9n:rank.c.custom", "stat": "distance_travelled", "value": 5000,
     "multiplier": 2.25, "image": "badge_c"}
  ],
  "achSets": [{
    "id": "main", "name": "Main", "recurs": "Daily", "number-active": 3.9,
    "achievements": [
      {"id": "scaled", "reward": {"qty": 10, "rewardId": "coins"},
       "conditions": [{"stat": "tricks", "comparison": "GreaterEqual", "value": [5, 10, 20]}]},
      {"id": "explicit", "title": "Grind {0} times", "image": "grind",
       "rewards": [{"rankId": "a", "rewardId": "keys", "qty": 1}], "reward": {"qty": 99, "rewardId": "coins"},
       "conditions": [{"stat": "grinds", "value": 3}]},
      {"id": "bare"}
    ]
  }],
  "updated": "2024-03-01T10:00:00Z"
})";

TEST(MissionsConfigTest, RecordsAndTheirDefaults)
{
    MissionsConfig c = Read(RANKED);
    ASSERT_TRUE(c.usingRanks());
    EXPECT_FALSE(c.usingRewards());
    EXPECT_FALSE(c.usingRewardSets());
    EXPECT_TRUE(c.hasAchievementSets());
    EXPECT_EQ(c.rawJson, RANKED);
    // The match is on the text and not on the parsed content: one trailing space, which means
    // nothing in JSON, is enough to make it fail.
    EXPECT_TRUE(c.JsonStringMatches(RANKED));
    EXPECT_FALSE(c.JsonStringMatches(std::string(RANKED) + " "));
    EXPECT_EQ(c.lastUpdated_, Utc(2024, 3, 1, 10));

    const auto& ranks = *c.ranks_;
    // A text that is absent becomes a translation key built from the kind of record, its id and
    // the field, here rank, a and title. The key is a fallback for a missing member only, as the
    // next rank shows.
    EXPECT_EQ(ranks[0]->title_, "t9n:rank.a.title");
    EXPECT_EQ(ranks[0]->desc_, "t9n:rank.a.desc");
    EXPECT_EQ(ranks[1]->title_, ""); // an explicit empty text stays empty
    EXPECT_EQ(ranks[1]->qty_, 50);
    EXPECT_EQ(ranks[2]->title_, "Champion");
    EXPECT_EQ(ranks[2]->image_, "badge_c");
    EXPECT_EQ(ranks[2]->value_, 5000);

    const auto& set = *c.achSets_.at(0);
    EXPECT_EQ(set.recurs_, MissionsRecurs::Daily);
    // The active count is truncated and not rounded, so 3.9 gives 3. Ranks and rewards are
    // stricter and refuse a real number.
    EXPECT_EQ(set.activeCount_, 3);
    EXPECT_TRUE(set.activeLimited());
    // A set without dates gets the widest window, from the earliest to the latest time, so the
    // running check needs no special case for a missing bound.
    EXPECT_EQ(set.starts_, MissionsDate::Earliest());
    EXPECT_EQ(set.ends_, MissionsDate::Latest());

    const auto& scaled = *set.achievements_[0];
    EXPECT_EQ(scaled.title_, "t9n:ach.scaled.title");
    EXPECT_EQ(scaled.desc_, "t9n:ach.scaled.desc");
    EXPECT_EQ(scaled.image_, "");
    // One line per rank, in rank order: 10 × 1, 10 × 1.5, 10 × 2.25 truncated.
    const std::vector<MissionsAchReward> expected{{"a", "coins", 10}, {"b", "coins", 15}, {"c", "coins", 22}};
    EXPECT_EQ(scaled.rewards_, expected);
    ASSERT_EQ(scaled.conditions_.size(), 1u);
    // The goal was written as the list 5, 10, 20. value_() gives its first entry, and ToDictionary
    // writes that single number instead of the list.
    EXPECT_EQ(scaled.conditions_[0].value_(), 5);
    // The back pointer must refer to the stored mission itself. A pointer to a temporary used
    // while parsing would dangle once Setup returned.
    EXPECT_EQ(scaled.conditions_[0].parent, &scaled);
    EXPECT_EQ(scaled.conditions_[0].ToDictionary(),
              nlohmann::json({{"stat", "tricks"}, {"comparison", "GreaterEqual"}, {"value", 5}}));

    const auto& exp = *set.achievements_[1];
    EXPECT_EQ(exp.rewards_, (std::vector<MissionsAchReward>{{"a", "keys", 1}})); // "reward" is not looked at
    // This condition names no comparison, and the default is Equal: a goal of 3 is met at exactly
    // 3 and not at 4.
    EXPECT_EQ(exp.conditions_[0].comparison_, MissionsComparison::Equal);
    EXPECT_EQ(exp.image_, "grind");

    EXPECT_TRUE(set.achievements_[2]->conditions_.empty());
    EXPECT_FALSE(set.achievements_[2]->hasRewards());
}

TEST(MissionsConfigTest, SetAndMissionOptions)
{
    MissionsConfig c = Read(R"({
      "rewardSets": [],
      "stats": ["coins_collected", "tricks"],
      "achSets": [
        {"id": "s1", "number-active": -1, "achievements": [{"id": "m", "reward": {"qty": 10, "rewardId": "coins"}}]},
        {"id": "s2", "recurs": "4", "starts": "2024-01-01T00:00:00+02:00", "ends": "someday"},
        {"id": "s3", "recurs": 5, "number-active": 4294967298, "starts": "2024-06-01"},
        {"id": "s4", "number-active": "3", "achievements": [
           {"id": "c", "conditions": [{"stat": "x", "comparison": " 9 ", "value": 1}]}]}
      ]
    })");
    EXPECT_TRUE(c.usingRewardSets()); // an empty list still counts
    EXPECT_FALSE(c.usingRanks());
    EXPECT_EQ(c.stats_, (std::vector<std::string>{"coins_collected", "tricks"}));
    EXPECT_TRUE(c.DeclaresStat("tricks"));
    EXPECT_EQ(c.lastUpdated_, MissionsDate::Earliest());
    EXPECT_FALSE(c.minimumVersion);
    ASSERT_EQ(c.achSets_.size(), 4u);
    // Without ranks a scaled reward gives nothing.
    EXPECT_FALSE(c.achSets_[0]->achievements_[0]->hasRewards());
    EXPECT_FALSE(c.achSets_[0]->activeLimited());
    EXPECT_EQ(c.achSets_[0]->recurs_, MissionsRecurs::Never);
    // A recurrence can be given as a name, as a number or as a number in text: "4" is Weekly here
    // and 5 is Monthly below. The set before this one gives none and gets Never.
    EXPECT_EQ(c.achSets_[1]->recurs_, MissionsRecurs::Weekly);
    EXPECT_EQ(c.achSets_[1]->starts_, Utc(2023, 12, 31, 22));
    // An unreadable date does not refuse the document. It becomes the earliest time, while a
    // missing end becomes the latest, so a typing error in an end date closes the set instead of
    // leaving it open.
    EXPECT_EQ(c.achSets_[1]->ends_, MissionsDate::Earliest()); // never runs
    EXPECT_EQ(c.achSets_[2]->recurs_, MissionsRecurs::Monthly);
    // 4294967298 is 2^32 + 2, so its low 32 bits hold 2.
    EXPECT_EQ(c.achSets_[2]->activeCount_, 2); // narrowed to 32 bits
    EXPECT_EQ(c.achSets_[2]->starts_, Utc(2024, 6, 1));
    EXPECT_EQ(c.achSets_[3]->activeCount_, -1); // another type leaves -1
    const auto& unnamed = c.achSets_[3]->achievements_[0]->conditions_[0];
    // The spaces around the number are ignored, and a number without a named comparison is kept as
    // it is.
    EXPECT_EQ(static_cast<int>(unnamed.comparison_), 9);
    EXPECT_TRUE(unnamed.Test(-100)); // an unnamed comparison holds
}

TEST(MissionsConfigTest, ComparisonsAndNames)
{
    const std::pair<const char*, MissionsComparison> names[] = {
        {"Equal", MissionsComparison::Equal},     {"NotEqual", MissionsComparison::NotEqual},
        {"Greater", MissionsComparison::Greater}, {"GreaterEqual", MissionsComparison::GreaterEqual},
        {"Less", MissionsComparison::Less},       {"LessEqual", MissionsComparison::LessEqual},
        {"3", MissionsComparison::GreaterEqual},  {"-0", MissionsComparison::Equal},
    };
    for (const auto& [text, value] : names)
        EXPECT_EQ(korvan::ParseMissionsComparison(text), value) << text;
    // Names must match in case, and numbers must be plain integers: "3.0" and "1e2" fail although
    // "3" is read. The last text is a number too large for 32 bits.
    for (const char* bad : {"equal", "GREATER", "", "3.0", "Equal,Less", "1e2", "99999999999"})
        EXPECT_FALSE(korvan::ParseMissionsComparison(bad)) << bad;
    for (const char* bad : {"daily", "Hourly", "+", "- 1"})
        EXPECT_FALSE(korvan::ParseMissionsRecurs(bad)) << bad;

    struct Row {
        MissionsComparison c;
        bool below, equal, above;
    };
    const Row rows[] = {
        {MissionsComparison::Equal, false, true, false},       {MissionsComparison::NotEqual, true, false, true},
        {MissionsComparison::Greater, false, false, true},     {MissionsComparison::GreaterEqual, false, true, true},
        {MissionsComparison::Less, true, false, false},        {MissionsComparison::LessEqual, true, true, false},
    };
    // The statistic's value comes first and the goal second. With the arguments swapped, Greater
    // and Less would trade their results while Equal and NotEqual would still pass.
    for (const Row& r : rows) {
        EXPECT_EQ(korvan::MissionsCompare(r.c, 9, 10), r.below);
        EXPECT_EQ(korvan::MissionsCompare(r.c, 10, 10), r.equal);
        EXPECT_EQ(korvan::MissionsCompare(r.c, 11, 10), r.above);
    }
}

TEST(MissionsConfigTest, DocumentsWithWrongValueTypesAreRefusedWhole)
{
    // Integer members refuse a real even when it is whole, such as 2.0. The goal
    // 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit number but not a signed one.
    const std::pair<const char*, const char*> bad[] = {
        {"not JSON", "{\"ranks\": ["},
        {"top level is a list", "[]"},
        {"top level is a text", "\"missions\""},
        {"ranks not a list", R"({"ranks": {"id": "a"}})"},
        {"rank not an object", R"({"ranks": ["a"]})"},
        {"rank value a real", R"({"ranks": [{"id": "a", "value": 1.5}]})"},
        {"rank qty a text", R"({"ranks": [{"id": "a", "qty": "5"}]})"},
        {"rank id a number", R"({"ranks": [{"id": 5}]})"},
        {"rewards not a list", R"({"rewards": 3})"},
        {"reward set without id", R"({"rewardSets": [{"rewards": []}]})"},
        {"reward set without rewards", R"({"rewardSets": [{"id": "r"}]})"},
        {"reward line qty a real", R"({"rewardSets": [{"id": "r", "rewards": [{"qty": 2.0}]}]})"},
        {"sets not a list", R"({"achSets": {}})"},
        {"unknown recurrence", R"({"achSets": [{"id": "s", "recurs": "Hourly"}]})"},
        {"recurrence a bool", R"({"achSets": [{"id": "s", "recurs": true}]})"},
        {"achievements not a list", R"({"achSets": [{"id": "s", "achievements": {"id": "m"}}]})"},
        {"mission not an object", R"({"achSets": [{"id": "s", "achievements": [7]}]})"},
        {"conditions not a list", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": 1}]}]})"},
        {"unknown comparison",
         R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x", "comparison": "Bigger", "value": 1}]}]}]})"},
        {"goal a real", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 1.5}]}]}]})"},
        {"goal list with a real",
         R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": [1, 2.5]}]}]}]})"},
        {"no goal", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x"}]}]}]})"},
        {"empty goal list", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": []}]}]}]})"},
        {"goal beyond 64 bits",
         R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "conditions": [{"stat": "x", "value": 18446744073709551615}]}]}]})"},
        {"scaled reward qty a real", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "reward": {"qty": 1.5}}]}]})"},
        {"scaled reward not an object", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "reward": 10}]}]})"},
        {"mission rewards not a list", R"({"achSets": [{"id": "s", "achievements": [{"id": "m", "rewards": {}}]}]})"},
        {"start not a text", R"({"achSets": [{"id": "s", "starts": 20240101}]})"},
        {"stats with a number", R"({"stats": ["a", 1]})"},
        {"updated a number", R"({"updated": 1700000000})"},
        {"minimum version not a version", R"({"minimum-version": "1"})"},
        {"maximum version with a label", R"({"maximum-version": "2.0-beta"})"},
    };
    for (const auto& [name, text] : bad) {
        MissionsConfig c;
        // The object first takes a good document, so that there is something a failed Setup could
        // damage. Setup therefore has to finish all its checks before it stores a result.
        ASSERT_TRUE(c.Setup(RANKED));
        EXPECT_FALSE(c.Setup(text)) << name;
        EXPECT_FALSE(c.lastError.empty()) << name;
        // Nothing of the refused document is stored.
        EXPECT_EQ(c.rawJson, RANKED) << name;
        // Many of the refused documents also hold exactly one set, so this count alone could not
        // tell them from RANKED. The raw text and the date make the difference visible.
        EXPECT_EQ(c.achSets_.size(), 1u) << name;
        EXPECT_EQ(c.lastUpdated_, Utc(2024, 3, 1, 10)) << name;
    }
}

TEST(MissionsConfigTest, VersionsCompareComponentByComponent)
{
    // The parse result is dereferenced unchecked, so this helper is for valid versions only. Bad
    // texts go through Parse directly below.
    auto v = [](const char* text) { return *ConfigVersion::Parse(text); };
    // A missing component ranks below a zero, so 1.5 comes before 1.5.0. The replacement cases
    // further down rely on this order.
    EXPECT_LT(v("1.5"), v("1.5.0"));
    EXPECT_LT(v("1.5.0"), v("1.5.0.0"));
    EXPECT_LT(v("1.4.9"), v("1.5"));
    // Components compare as numbers. Compared as text, 1.9 would come after 1.10.
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_EQ(v("2.0.1"), v("2.0.1"));
    EXPECT_EQ(v("1.2.3.4").ToString(), "1.2.3.4");
    // A version has two to four unsigned components and nothing around them. The last text has the
    // right shape, but its second component is too large for 32 bits.
    for (const char* bad : {"1", "", "1.", ".1", "1..2", "1.2.3.4.5", "a.b", "1.-2", "1.2 ", "v1.2", "1.99999999999"})
        EXPECT_FALSE(ConfigVersion::Parse(bad)) << bad;
}

TEST(MissionsConfigTest, ReplacementMustBeNewerAndAcceptTheAppVersion)
{
    MissionsConfig current = Read(R"({"updated": "2024-03-01T10:00:00Z"})");
    struct Case {
        const char* document;
        const char* app;
        bool accepted;
    };
    // Both version bounds are exclusive. With a minimum of 1.5 the app 1.5 is refused, while 1.5.0
    // passes because it ranks just above; with a maximum of 1.5.0 the app 1.5 passes because it
    // ranks just below. An app version that cannot be read matters only when the document sets a
    // bound.
    const Case cases[] = {
        {R"({"updated": "2024-03-01T10:00:01Z"})", "1.5", true},
        {R"({"updated": "2024-03-01T10:00:00Z"})", "1.5", false},
        {R"({"updated": "2024-03-01T12:00:00+02:00"})", "1.5", false}, // the same instant
        {R"({"updated": "2024-02-01"})", "1.5", false},
        {R"({})", "1.5", false},
        {R"({"updated": "garbage"})", "1.5", false},
        {R"({"updated": "2024-04-01", "minimum-version": "1.5"})", "1.5", false},
        {R"({"updated": "2024-04-01", "minimum-version": "1.5"})", "1.5.0", true},
        {R"({"updated": "2024-04-01", "minimum-version": "1.4.9"})", "1.5", true},
        {R"({"updated": "2024-04-01", "maximum-version": "1.5"})", "1.5", false},
        {R"({"updated": "2024-04-01", "maximum-version": "1.5.0"})", "1.5", true},
        {R"({"updated": "2024-04-01", "minimum-version": "1.0", "maximum-version": "2.0"})", "1.5", true},
        {R"({"updated": "2024-04-01", "minimum-version": "1.0"})", "not a version", false},
        {R"({"updated": "2024-04-01"})", "not a version", true},
    };
    for (const Case& c : cases) {
        MissionsConfig candidate = Read(c.document);
        EXPECT_EQ(MissionsConfig::AcceptsReplacement(&current, candidate, c.app), c.accepted)
            << c.document << " app " << c.app;
    }
    // An empty configuration (a bad shipped document) takes any dated patch.
    EXPECT_TRUE(MissionsConfig::AcceptsReplacement(nullptr, Read(R"({"updated": "0001-01-01T00:00:01Z"})"), "1.0"));
    // A candidate without a date is refused even against a configuration that has read nothing, so
    // a patch needs a date to be taken.
    MissionsConfig empty;
    EXPECT_FALSE(MissionsConfig::AcceptsReplacement(&empty, Read("{}"), "1.0"));
}

TEST(MissionsConfigTest, RoundTripDates)
{
    // A time without a zone is read as UTC, and an offset is subtracted: 00:00 at -0530 is 05:30
    // UTC. For the same reason the first instant at +01:00 is refused, since it would fall an hour
    // before the earliest time. The fraction .5 stands for 5000000 ticks.
    const std::pair<const char*, std::optional<engine::UtcDateTime>> cases[] = {
        {"2024-03-01", Utc(2024, 3, 1)},
        {"2024-03-01T10:20", Utc(2024, 3, 1, 10, 20)},
        {"2024-03-01T10:20:30Z", Utc(2024, 3, 1, 10, 20, 30)},
        {"2024-03-01 10:20:30", Utc(2024, 3, 1, 10, 20, 30)},
        {"2024-03-01T10:20:30.1234567Z", Utc(2024, 3, 1, 10, 20, 30) + engine::Ticks(1234567)},
        {"2024-03-01T10:20:30.5+01:00", Utc(2024, 3, 1, 9, 20, 30) + engine::Ticks(5000000)},
        {"2024-03-01T00:00:00-0530", Utc(2024, 3, 1, 5, 30)},
        {" 2024-02-29T23:59:59Z ", Utc(2024, 2, 29, 23, 59, 59)},
        {"0001-01-01T00:00:00Z", MissionsDate::Earliest()},
        {"9999-12-31T23:59:59.9999999Z", MissionsDate::Latest()},
        {"0001-01-01T00:00:00+01:00", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-01T24:00", std::nullopt},
        {"2024-03-01T10:20:30.Z", std::nullopt},
        {"01/03/2024", std::nullopt},
        {"2024-03-01Tnoon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MissionsDate::Parse(text), expected) << text;
    // The fraction is padded to seven digits. Without the zeros, 7 ticks would read back as seven
    // tenths of a second.
    EXPECT_EQ(MissionsDate::ToIsoString(Utc(2024, 3, 1, 10, 20, 30) + engine::Ticks(7)),
              "2024-03-01T10:20:30.0000007Z");
}

// The shipped document reads and uses every recurrence and comparison.
TEST(MissionsConfigTest, ShippedConfigurationExercisesEveryOption)
{
    std::ifstream in(std::string(KORVAN_TEST_CONTENT_DIR) + "/Korvan/missions.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    MissionsConfig c = Read(text.str());
    EXPECT_TRUE(c.usingRanks());
    EXPECT_GE(c.ranks_->size(), 3u);
    EXPECT_TRUE(c.usingRewards());
    EXPECT_TRUE(c.usingRewardSets());
    EXPECT_FALSE(c.stats_.empty());
    // Without a date the shipped document would count as the oldest possible, and even a very old
    // dated patch would be newer than it.
    EXPECT_NE(c.lastUpdated_, MissionsDate::Earliest());

    std::set<MissionsRecurs> recurrences;
    std::set<MissionsComparison> comparisons;
    std::set<std::string> suffixes;
    bool scaled = false, explicitRewards = false, tiers = false, limited = false, dated = false, multi = false;
    for (const auto& set : c.achSets_) {
        recurrences.insert(set->recurs_);
        limited |= set->activeLimited();
        dated |= set->starts_ != MissionsDate::Earliest() || set->ends_ != MissionsDate::Latest();
        for (const auto& a : set->achievements_) {
            EXPECT_FALSE(a->conditions_.empty()) << a->id_;
            multi |= a->conditions_.size() >= 2;
            for (const auto& cond : a->conditions_) {
                comparisons.insert(cond.comparison_);
                tiers |= cond.value__.size() > 1;
                for (const char* s : {"_per_round", "_days", "_day_streak"})
                    if (cond.stat_.ends_with(s))
                        suffixes.insert(s);
            }
            // A scaled reward expands to one line per rank, so a mission with as many lines as
            // there are ranks is taken as scaled. An explicit list of that same length would be
            // counted as scaled too, so at least one explicit list has to differ in length.
            if (a->rewards_.size() == c.ranks_->size())
                scaled = true;
            if (!a->rewards_.empty() && a->rewards_.size() != c.ranks_->size())
                explicitRewards = true;
        }
    }
    // The sets collect distinct values, so these counts mean that each recurrence, comparison and
    // suffix occurs somewhere. A newly added enumerator needs a use in the shipped document and a
    // higher count here.
    EXPECT_EQ(recurrences.size(), 7u);
    EXPECT_EQ(comparisons.size(), 6u);
    EXPECT_EQ(suffixes.size(), 3u);
    EXPECT_TRUE(scaled && explicitRewards && tiers && limited && dated && multi);
}

} // namespace
