/*
 * Turns a JSON mission document into typed records and swaps them into a MissionsConfig only once
 * the whole document has been read. Setup walks the top-level keys, the Read helpers build one
 * record each, and small value readers check the JSON types. A `where` path is passed down, so
 * that a thrown BadDocument names the spot; Setup turns it into lastError and false. The remaining
 * methods query the finished configuration or decide whether a newer one may take over.
 */
#include "missions/MissionsConfig.h"
#include "engine/io/JsonLimits.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/ZindleString.h"

namespace korvan {

namespace {

using Json = nlohmann::json;

// A value of the wrong type somewhere in the document.
struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the read by throwing; Setup stores the text, such as
// "achSets[0].achievements[2].conditions[0].value: an integer is required", in lastError. Being
// noreturn, it can close functions that must return a value.
[[noreturn]] void Refuse(const std::string& where, const char* what)
{
    throw BadDocument(where + ": " + what);
}

// Gives a pointer into the document, valid only while that JSON value lives. Null means the key is
// absent; a key holding JSON null still gives a pointer.
const Json* Member(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string String(const Json& v, const std::string& where)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return {};
    Refuse(where, "a text is required");
}

std::optional<std::string> OptionalString(const Json& object, const char* key, const std::string& where)
{
    if (const Json* v = Member(object, key))
        return String(*v, where + "." + key);
    return std::nullopt;
}

int64_t Integer(const Json& v, const std::string& where)
{
    // The library counts unsigned numbers as integers too, so this test comes first. Otherwise
    // 9223372036854775808, one above the int64_t maximum, would reach the plain conversion below
    // and turn negative instead of being refused.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            Refuse(where, "the integer is out of range");
        return static_cast<int64_t>(v.get<uint64_t>());
    }
    if (v.is_number_integer())
        return v.get<int64_t>();
    Refuse(where, "an integer is required");
}

const Json& Array(const Json& v, const std::string& where)
{
    if (!v.is_array())
        Refuse(where, "a list is required");
    return v;
}

const Json& Object(const Json& v, const std::string& where)
{
    if (!v.is_object())
        Refuse(where, "an object is required");
    return v;
}

// A double truncated toward zero into 64 bits, saturating at the ends.
int64_t TruncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // The literal rounds to 2^63 as a double, one more than int64_t can hold, hence >= rather than
    // >. Casting a value outside the range would be undefined, so both ends are cut off before the
    // cast.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// A text that is not a date gives the earliest date.
engine::UtcDateTime Date(const Json& v, const std::string& where)
{
    // Only a wrong type refuses the document; a malformed text falls back. For "updated" that
    // fallback makes AcceptsReplacement turn the document down.
    if (!v.is_string())
        Refuse(where, "a date text is required");
    return MissionsDate::Parse(v.get_ref<const std::string&>()).value_or(MissionsDate::Earliest());
}

// Accepts a text through `parse` or an integer that fits 32 bits. The number is not checked
// against the named members: for MissionsRecurs, 3 gives Daily, while 42 is kept as a value
// without a name.
template <class Enum>
Enum EnumValue(const Json& v, std::optional<Enum> (*parse)(std::string_view), const std::string& where)
{
    if (v.is_string()) {
        if (auto e = parse(v.get_ref<const std::string&>()))
            return *e;
        Refuse(where, "unknown name");
    }
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const int64_t n = v.get<int64_t>();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return static_cast<Enum>(static_cast<int32_t>(n));
    } else if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<Enum>(static_cast<int32_t>(v.get<uint64_t>()));
    }
    Refuse(where, "a member name is required");
}

MissionsAchReward ReadAchReward(const Json& o, const std::string& where)
{
    MissionsAchReward r;
    if (auto s = OptionalString(o, "rankId", where))
        r.rankId_ = *s;
    if (auto s = OptionalString(o, "rewardId", where))
        r.rewardId_ = *s;
    if (const Json* q = Member(o, "qty"))
        r.qty_ = Integer(*q, where + ".qty");
    return r;
}

std::vector<MissionsAchReward> ReadAchRewards(const Json& list, const std::string& where)
{
    std::vector<MissionsAchReward> out;
    // Array runs in the loop condition, so a value that is not a list is refused before anything
    // is indexed.
    for (size_t i = 0; i < Array(list, where).size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        out.push_back(ReadAchReward(Object(list[i], at), at));
    }
    return out;
}

std::shared_ptr<const MissionsRank> ReadRank(const Json& o, const std::string& where)
{
    auto r = std::make_shared<MissionsRank>();
    if (auto s = OptionalString(o, "id", where))
        r->id_ = *s;
    // The id is read first because the default text keys contain it: id "gold" without a title
    // gives "t9n:rank.gold.title". A title of JSON null counts as present and stays empty.
    r->title_ = OptionalString(o, "title", where).value_or("t9n:rank." + r->id_ + ".title");
    r->desc_ = OptionalString(o, "desc", where).value_or("t9n:rank." + r->id_ + ".desc");
    if (auto s = OptionalString(o, "stat", where))
        r->stat_ = *s;
    if (const Json* v = Member(o, "value"))
        r->value_ = Integer(*v, where + ".value");
    if (auto s = OptionalString(o, "rewardId", where))
        r->rewardId_ = *s;
    if (const Json* v = Member(o, "qty"))
        r->qty_ = Integer(*v, where + ".qty");
    if (auto s = OptionalString(o, "image", where))
        r->image_ = *s;
    if (const Json* v = Member(o, "multiplier")) {
        // An integer counts as a real; any other type leaves the default.
        if (v->is_number())
            r->multiplier = v->get<double>();
    }
    return r;
}

// `parent` is kept as a bare pointer, so the condition must not be used after the mission it
// points to is gone, not even through a copy of that mission.
MissionsCondition ReadCondition(const Json& o, const MissionsAchievement* parent, const std::string& where)
{
    MissionsCondition c;
    c.parent = parent;
    if (auto s = OptionalString(o, "stat", where))
        c.stat_ = *s;
    if (const Json* v = Member(o, "comparison"))
        c.comparison_ = EnumValue<MissionsComparison>(*v, &ParseMissionsComparison, where + ".comparison");
    // A single number and a list end up in the same vector: 5 gives {5} and [10, 20] gives {10,
    // 20}. As [] is refused, value__ holds at least one goal.
    const Json* value = Member(o, "value");
    if (!value)
        Refuse(where, "a goal (\"value\") is required");
    if (value->is_array()) {
        for (size_t i = 0; i < value->size(); ++i)
            c.value__.push_back(Integer((*value)[i], where + ".value[" + std::to_string(i) + "]"));
        if (c.value__.empty())
            Refuse(where, "the goal list is empty");
    } else {
        c.value__.push_back(Integer(*value, where + ".value"));
    }
    return c;
}

std::shared_ptr<const MissionsAchievement> ReadAchievement(const Json& o, const MissionsConfig& config,
                                                           const std::string& where)
{
    auto a = std::make_shared<MissionsAchievement>();
    if (auto s = OptionalString(o, "id", where))
        a->id_ = *s;
    a->title_ = OptionalString(o, "title", where).value_or("t9n:ach." + a->id_ + ".title");
    a->desc_ = OptionalString(o, "desc", where).value_or("t9n:ach." + a->id_ + ".desc");
    if (const Json* list = Member(o, "conditions")) {
        const std::string at = where + ".conditions";
        for (size_t i = 0; i < Array(*list, at).size(); ++i) {
            const std::string item = at + "[" + std::to_string(i) + "]";
            a->conditions_.push_back(ReadCondition(Object((*list)[i], item), a.get(), item));
        }
    }
    // "rewards" wins when both keys are present, even as an empty list; "reward" is then not even
    // type-checked.
    if (const Json* list = Member(o, "rewards")) {
        a->rewards_ = ReadAchRewards(*list, where + ".rewards");
    } else if (const Json* reward = Member(o, "reward")) {
        const std::string at = where + ".reward";
        // Called for its check alone: Member finds nothing in a value that is not an object, so a
        // wrong type would otherwise pass as quantity 0 and no kind.
        Object(*reward, at);
        int64_t qty = 0;
        std::string kind;
        if (const Json* q = Member(*reward, "qty"))
            qty = Integer(*q, at + ".qty");
        if (auto s = OptionalString(*reward, "rewardId", at))
            kind = *s;
        // One line per rank of the configuration being read, scaled by the
        // rank's multiplier; without ranks the mission has no rewards.
        if (config.usingRanks()) {
            // With qty 7 and ranks of multiplier 1.0 and 1.5, the mission gets two lines, 7 and
            // 10, since 10.5 is cut toward zero.
            for (const auto& rank : *config.ranks_) {
                const double scaled = static_cast<double>(qty) * rank->multiplier;
                a->rewards_.push_back(MissionsAchReward{rank->id_, kind, TruncateToInt64(scaled)});
            }
        }
    }
    if (auto s = OptionalString(o, "image", where))
        a->image_ = *s;
    return a;
}

std::shared_ptr<const MissionsAchievementSet> ReadSet(const Json& o, const MissionsConfig& config,
                                                      const std::string& where)
{
    auto set = std::make_shared<MissionsAchievementSet>();
    if (auto s = OptionalString(o, "id", where))
        set->id_ = *s;
    if (auto s = OptionalString(o, "name", where))
        set->name_ = *s;
    if (const Json* v = Member(o, "starts"))
        set->starts_ = Date(*v, where + ".starts");
    if (const Json* v = Member(o, "ends"))
        set->ends_ = Date(*v, where + ".ends");
    if (const Json* v = Member(o, "recurs"))
        set->recurs_ = EnumValue<MissionsRecurs>(*v, &ParseMissionsRecurs, where + ".recurs");
    // A whole number wraps while a real saturates; any other type leaves the default instead of
    // refusing the document.
    if (const Json* v = Member(o, "number-active")) {
        if (v->is_number_integer()) {
            // Narrowed to 32 bits (the low 32 bits, as a cast gives them).
            const uint64_t bits = v->is_number_unsigned() ? v->get<uint64_t>() : static_cast<uint64_t>(v->get<int64_t>());
            // 4294967298 becomes 2, and -1 stays -1.
            set->activeCount_ = static_cast<int32_t>(static_cast<uint32_t>(bits));
        } else if (v->is_number_float()) {
            const double d = std::trunc(v->get<double>());
            // 2.9 gives 2 and 1e12 gives 2147483647. The limits are tested first because casting a
            // double outside the 32-bit range is undefined.
            set->activeCount_ = std::isnan(d)                                          ? 0
                                : d >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                : d <= static_cast<double>(std::numeric_limits<int32_t>::min()) ? std::numeric_limits<int32_t>::min()
                                                                                        : static_cast<int32_t>(d);
        }
    }
    if (const Json* list = Member(o, "achievements")) {
        const std::string at = where + ".achievements";
        for (size_t i = 0; i < Array(*list, at).size(); ++i) {
            const std::string item = at + "[" + std::to_string(i) + "]";
            set->achievements_.push_back(ReadAchievement(Object((*list)[i], item), config, item));
        }
    }
    return set;
}

} // namespace

bool MissionsConfig::Setup(std::string_view jsonstring)
{
    Json json = engine::JsonLimits::Parse<Json>(jsonstring);
    if (json.is_discarded() || !json.is_object()) {
        lastError = "the text is not a JSON object";
        return false;
    }
    if (!Setup(json))
        return false;
    // Has to follow the inner Setup, whose swap replaces every field and leaves rawJson empty.
    rawJson = std::string(jsonstring);
    return true;
}

bool MissionsConfig::Setup(const nlohmann::json& map)
{
    if (!map.is_object()) {
        lastError = "the document is not an object";
        return false;
    }
    // Everything is read into a local object and moved over *this at the very end, so a refusal
    // halfway leaves the current records alone. The move also resets lastError to empty.
    MissionsConfig next;
    try {
        // Ranks come first: ReadSet receives `next` and scales single rewards by the ranks already
        // in it. Read later, those missions would get no reward lines.
        if (const Json* list = Member(map, "ranks")) {
            next.ranks_.emplace();
            for (size_t i = 0; i < Array(*list, "ranks").size(); ++i) {
                const std::string at = "ranks[" + std::to_string(i) + "]";
                next.ranks_->push_back(ReadRank(Object((*list)[i], at), at));
            }
        }
        if (const Json* list = Member(map, "rewards")) {
            next.rewards_.emplace();
            for (size_t i = 0; i < Array(*list, "rewards").size(); ++i) {
                const std::string at = "rewards[" + std::to_string(i) + "]";
                const Json& o = Object((*list)[i], at);
                MissionsReward r;
                if (auto s = OptionalString(o, "id", at))
                    r.id_ = *s;
                if (auto s = OptionalString(o, "title", at))
                    r.title_ = *s;
                next.rewards_->push_back(std::move(r));
            }
        }
        if (const Json* list = Member(map, "rewardSets")) {
            // Engaged before the loop, so an empty list differs from an absent key:
            // usingRewardSets is true for [] and false without the key.
            next.rewardSets.emplace();
            for (size_t i = 0; i < Array(*list, "rewardSets").size(); ++i) {
                const std::string at = "rewardSets[" + std::to_string(i) + "]";
                const Json& o = Object((*list)[i], at);
                const Json* id = Member(o, "id");
                const Json* rewards = Member(o, "rewards");
                if (!id || !rewards)
                    Refuse(at, "\"id\" and \"rewards\" are required");
                auto set = std::make_shared<MissionsRewardSet>();
                set->id = String(*id, at + ".id");
                set->rewards = ReadAchRewards(*rewards, at + ".rewards");
                next.rewardSets->push_back(std::move(set));
            }
        }
        if (const Json* list = Member(map, "achSets")) {
            for (size_t i = 0; i < Array(*list, "achSets").size(); ++i) {
                const std::string at = "achSets[" + std::to_string(i) + "]";
                next.achSets_.push_back(ReadSet(Object((*list)[i], at), next, at));
            }
        }
        if (const Json* list = Member(map, "stats")) {
            for (size_t i = 0; i < Array(*list, "stats").size(); ++i)
                next.stats_.push_back(String((*list)[i], "stats[" + std::to_string(i) + "]"));
        }
        if (const Json* v = Member(map, "updated"))
            next.lastUpdated_ = Date(*v, "updated");
        // Each pair joins a key with the address of its field in `next`. An absent key leaves that
        // bound unset.
        for (auto [key, field] : {std::pair{"minimum-version", &next.minimumVersion},
                                  std::pair{"maximum-version", &next.maximumVersion}}) {
            if (const Json* v = Member(map, key)) {
                auto version = ConfigVersion::Parse(String(*v, key));
                if (!version)
                    Refuse(key, "a version of two to four numbers is required");
                *field = version;
            }
        }
    } catch (const BadDocument& e) {
        lastError = e.what();
        return false;
    } catch (const nlohmann::json::exception& e) {
        lastError = e.what();
        return false;
    }
    *this = std::move(next);
    return true;
}

bool MissionsConfig::JsonStringMatches(std::string_view text) const
{
    return ZindleString::Compare(text, rawJson);
}

bool MissionsConfig::AcceptsReplacement(const MissionsConfig* current, const MissionsConfig& candidate,
                                        std::string_view appVersion)
{
    const engine::UtcDateTime currentUpdated = current ? current->lastUpdated_ : MissionsDate::Earliest();
    // An equal date is not enough. A candidate without a readable "updated" holds the earliest
    // date, so it is turned down even when `current` is null.
    if (!(currentUpdated < candidate.lastUpdated_))
        return false;
    // Without bounds the app version is not parsed, so an unreadable one does not matter here.
    if (!candidate.minimumVersion && !candidate.maximumVersion)
        return true;
    const std::optional<ConfigVersion> app = ConfigVersion::Parse(appVersion);
    if (!app)
        return false;
    // Both bounds are exclusive: an app version equal to the minimum or the maximum is refused.
    if (candidate.minimumVersion && !(*app > *candidate.minimumVersion))
        return false;
    if (candidate.maximumVersion && !(*app < *candidate.maximumVersion))
        return false;
    return true;
}

// With duplicate ids the first in document order is returned. The shared pointer keeps the set
// valid after a later Setup replaces the list.
std::shared_ptr<const MissionsRewardSet> MissionsConfig::FindRewardSet(std::string_view id) const
{
    if (!rewardSets)
        return nullptr;
    for (const auto& set : *rewardSets)
        if (set->id == id)
            return set;
    return nullptr;
}

// First in document order, whatever value_ the ranks have; usingRanks rules out an empty list, on
// which front() would be undefined.
std::shared_ptr<const MissionsRank> MissionsConfig::FirstRank() const
{
    return usingRanks() ? ranks_->front() : nullptr;
}

bool MissionsConfig::DeclaresStat(std::string_view name) const
{
    for (const std::string& s : stats_)
        if (s == name)
            return true;
    return false;
}

} // namespace korvan
