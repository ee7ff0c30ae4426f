/*
 * Plays the part of a game service with one in-memory state and one JSON document on disk. A call
 * takes the lock, checks sign-in where it matters, reads the whole document, changes or filters
 * it, and hands the result to a callback after the lock is released. Sign-in needs Initialize and
 * Activate first, and scores and achievements need sign-in. The document holds "players" (id to
 * name), "leaderboards" (board, player, then span to a [score, time] pair) and "achievements" (id
 * to percent).
 */
#include "platform/GameServicesPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/ThreadPool.h"
#include "engine/io/AppFolders.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/JsonLimits.h"

namespace platform {

namespace {

using json = nlohmann::json;

// The whole in-memory side of the service; Reset replaces it with a default-made one, so a new
// member needs an initial value that suits the start state.
struct State {
    std::optional<GameServicesPlatform::ClientConfiguration> configuration;
    bool activated = false;
    // Empty means that the environment setting decides.
    std::optional<bool> available;
    bool authenticated = false;
    std::string defaultLeaderboard;
    std::vector<std::string> shownLeaderboards;
    int achievementScreens = 0;
    std::function<int64_t()> clock;
};

// One lock for the state and the file: worker-thread loads read both.
std::mutex stateMutex;

// Hands out a bare reference, so callers hold stateMutex for as long as they use it.
State& S()
{
    static State state;
    return state;
}

// Runs the custom clock while stateMutex is held. The mutex is not recursive, so a clock must not
// call back into this class.
int64_t Now(const State& s)
{
    if (s.clock)
        return s.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A value from SetAvailable wins over the environment. The variable is read again at each call,
// and an unset one means available. Letter case does not matter: "OFF" becomes "off" and switches
// the platform off.
bool AvailableLocked(const State& s)
{
    if (s.available)
        return *s.available;
    const char* setting = std::getenv(GameServicesPlatform::AVAILABLE_SETTING);
    if (!setting)
        return true;
    std::string value(setting);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(value == "off" || value == "0" || value == "false" || value == "no");
}

// These names are the keys in the stored file, so changing one would cut off the scores saved
// under it.
const char* SpanKey(GameServicesPlatform::TimeSpan span)
{
    switch (span) {
    case GameServicesPlatform::TimeSpan::Daily:
        return "daily";
    case GameServicesPlatform::TimeSpan::Weekly:
        return "weekly";
    case GameServicesPlatform::TimeSpan::AllTime:
        break;
    }
    return "allTime";
}

// The span's period a time falls into: UTC days, weeks from Monday, or one
// period for all time.
int64_t Period(GameServicesPlatform::TimeSpan span, int64_t seconds)
{
    // Division in C++ rounds towards zero, so times before 1970 are shifted to round down: second
    // -1 gives (-1 - 86399) / 86400 = -1, the day before day 0.
    const int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    switch (span) {
    case GameServicesPlatform::TimeSpan::Daily:
        return day;
    // Adding 3 moves the week's start to Monday. Day 3, a Sunday, gives 6 / 7 = 0 and day 4, a
    // Monday, gives 7 / 7 = 1. Negative sums are rounded down as above: day -4 gives (-1 - 6) / 7
    // = -1.
    case GameServicesPlatform::TimeSpan::Weekly:
        // 1 January 1970 was a Thursday.
        return day + 3 >= 0 ? (day + 3) / 7 : (day + 3 - 6) / 7;
    case GameServicesPlatform::TimeSpan::AllTime:
        break;
    }
    return 0;
}

std::filesystem::path FilePath()
{
    return engine::AppFolders::Data() / GameServicesPlatform::FILE_NAME;
}

// The stored document; an unreadable file reads as empty (and is replaced
// by the next write).
json ReadLocked()
{
    std::ifstream in(FilePath(), std::ios::binary);
    // No file yet is the normal first run, so it gives an empty document without a warning.
    if (!in)
        return json::object();
    std::stringstream text;
    text << in.rdbuf();
    json doc = engine::JsonLimits::Parse(text.str());
    // Valid JSON of another kind, such as an array, counts as damaged too, since the callers look
    // up members by name.
    if (!doc.is_object()) {
        // Kept aside rather than replaced by the next write.
        in.close();
        // The stream is closed by now because some systems, Windows among them, refuse to rename
        // an open file.
        std::filesystem::path aside;
        const bool kept = engine::AtomicFile::SetAside(FilePath(), &aside);
        engine::Log::Warning(std::string("game services: ") + GameServicesPlatform::FILE_NAME +
                             " is not readable; starting afresh" +
                             (kept ? " (the damaged file is kept as " + aside.filename().string() + ")" : ""));
        return json::object();
    }
    return doc;
}

// The result of the write becomes the answer that ReportScore and ReportProgress give their
// callers.
bool WriteLocked(const json& doc)
{
    // Written in full and synced before it replaces the previous file: a
    // full disk leaves the previous bests and achievements in place.
    const std::filesystem::path path = FilePath();
    std::string error;
    if (!engine::AtomicFile::Write(path, doc.dump(1) + "\n", &error)) {
        engine::Log::Warning("game services: " + path.string() + " not written (" + error + ")");
        return false;
    }
    return true;
}

// An object member of `parent`, made (or replaced when of another kind).
json& ObjectMember(json& parent, const std::string& name)
{
    // A missing member is inserted as null, which the next check turns into an object. The parent
    // must be an object itself; calls can be nested because each one returns an object.
    json& member = parent[name];
    if (!member.is_object())
        member = json::object();
    return member;
}

// The [score, time] pair of a span entry, when well formed.
std::optional<std::pair<int64_t, int64_t>> Entry(const json& player, const char* span)
{
    // A malformed entry is treated like a missing one: ReportScore writes over it and LoadScores
    // leaves the player out.
    auto it = player.find(span);
    if (it == player.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
        !(*it)[1].is_number_integer())
        return std::nullopt;
    return std::pair<int64_t, int64_t>((*it)[0].get<int64_t>(), (*it)[1].get<int64_t>());
}

std::string LocalName()
{
    const char* name = std::getenv(GameServicesPlatform::PLAYER_NAME_SETTING);
    return name && *name ? std::string(name) : std::string(GameServicesPlatform::DEFAULT_PLAYER_NAME);
}

} // namespace

void GameServicesPlatform::Initialize(const ClientConfiguration& configuration)
{
    std::lock_guard lock(stateMutex);
    // A later call replaces the configuration and leaves activation and sign-in as they are.
    S().configuration = configuration;
}

void GameServicesPlatform::Activate()
{
    std::lock_guard lock(stateMutex);
    S().activated = true;
}

bool GameServicesPlatform::IsActivated()
{
    std::lock_guard lock(stateMutex);
    return S().activated;
}

std::optional<GameServicesPlatform::ClientConfiguration> GameServicesPlatform::configuration()
{
    std::lock_guard lock(stateMutex);
    return S().configuration;
}

bool GameServicesPlatform::IsAvailable()
{
    std::lock_guard lock(stateMutex);
    return AvailableLocked(S());
}

void GameServicesPlatform::SetAvailable(bool available)
{
    std::lock_guard lock(stateMutex);
    // Overrides the setting until Reset. The sign-in flag stays as it is, which is why the methods
    // that need the service test availability as well as sign-in.
    S().available = available;
}

void GameServicesPlatform::Authenticate(bool silent, std::function<void(bool)> done)
{
    (void)silent; // the local player needs no sign-in screen
    bool result = false;
    {
        std::lock_guard lock(stateMutex);
        State& s = S();
        // Decided at once, under the lock; the contents of the configuration play no part, just
        // its presence.
        result = s.configuration.has_value() && s.activated && AvailableLocked(s);
        // A failed attempt also ends an earlier sign-in.
        s.authenticated = result;
    }
    // The new state can already be seen through IsAuthenticated before the callback runs. It is
    // posted outside the lock so that the callback may use this class.
    if (done)
        engine::MainThread::Post([done = std::move(done), result] { done(result); });
}

bool GameServicesPlatform::IsAuthenticated()
{
    std::lock_guard lock(stateMutex);
    return S().authenticated;
}

void GameServicesPlatform::SignOut()
{
    std::lock_guard lock(stateMutex);
    S().authenticated = false;
}

GameServicesPlatform::UserProfile GameServicesPlatform::LocalUser()
{
    return {LOCAL_PLAYER_ID, LocalName()};
}

void GameServicesPlatform::ReportScore(int64_t score, const std::string& leaderboardId,
                                       std::function<void(bool)> done)
{
    bool stored = false;
    {
        std::lock_guard lock(stateMutex);
        State& s = S();
        if (s.authenticated && AvailableLocked(s) && !leaderboardId.empty()) {
            json doc = ReadLocked();
            // Refreshes the stored name with each report; LoadUsers finds the names of ids other
            // than the local one in this member.
            ObjectMember(doc, "players")[LOCAL_PLAYER_ID] = LocalName();
            json& player = ObjectMember(ObjectMember(ObjectMember(doc, "leaderboards"), leaderboardId), LOCAL_PLAYER_ID);
            // Taken once, so that all three spans are judged by and stored with the same time.
            const int64_t now = Now(s);
            for (TimeSpan span : {TimeSpan::Daily, TimeSpan::Weekly, TimeSpan::AllTime}) {
                // Each span is judged alone. With 500 stored for all spans on Monday and 300
                // reported on Tuesday, the daily entry becomes 300 while the weekly and all-time
                // ones stay at 500. An equal score in the same period keeps the older time, which
                // ranks it higher in LoadScores.
                const auto entry = Entry(player, SpanKey(span));
                // A score of an earlier period no longer counts for the span.
                if (!entry || Period(span, entry->second) != Period(span, now) || score > entry->first)
                    player[SpanKey(span)] = json::array({score, now});
            }
            // Written even when no span changed, so true means that the document was saved, not
            // that a best was beaten.
            stored = WriteLocked(doc);
        }
    }
    if (done)
        engine::MainThread::Post([done = std::move(done), stored] { done(stored); });
}

void GameServicesPlatform::SetDefaultLeaderboard(const std::string& leaderboardId)
{
    std::lock_guard lock(stateMutex);
    S().defaultLeaderboard = leaderboardId;
}

std::string GameServicesPlatform::defaultLeaderboard()
{
    std::lock_guard lock(stateMutex);
    return S().defaultLeaderboard;
}

void GameServicesPlatform::ShowLeaderboardUI(const std::string& leaderboardId, TimeSpan span,
                                             std::function<void(int)> done)
{
    // Stays so both when signed out and when the platform is unavailable.
    int status = STATUS_NOT_AUTHORIZED;
    {
        std::lock_guard lock(stateMutex);
        State& s = S();
        if (s.authenticated && AvailableLocked(s)) {
            // The span uses its file key, for example "board/weekly".
            s.shownLeaderboards.push_back(leaderboardId + "/" + SpanKey(span));
            status = STATUS_OK;
        }
    }
    if (done)
        engine::MainThread::Post([done = std::move(done), status] { done(status); });
}

std::vector<std::string> GameServicesPlatform::shownLeaderboards()
{
    std::lock_guard lock(stateMutex);
    return S().shownLeaderboards;
}

void GameServicesPlatform::LoadScores(const std::string& leaderboardId, int rowCount, Collection collection,
                                      TimeSpan span, std::function<void(ScoresResult)> done)
{
    // The arguments are captured by copy because the caller's strings may be gone when the job
    // runs. Sign-in is checked inside the job too, so signing out before it starts makes the
    // result invalid.
    engine::ThreadPool::Run([leaderboardId, rowCount, collection, span, done = std::move(done)] {
        ScoresResult result;
        {
            std::lock_guard lock(stateMutex);
            const State& s = S();
            // Without sign-in an empty document stands in, so the board is not found and the
            // result stays invalid without the file being read.
            const json doc = s.authenticated && AvailableLocked(s) ? ReadLocked() : json::object();
            const auto boards = doc.find("leaderboards");
            // The order of the tests matters: on a const document, operator[] must not be used
            // with a missing key, so contains comes first.
            const bool known = boards != doc.end() && boards->is_object() && boards->contains(leaderboardId) &&
                               (*boards)[leaderboardId].is_object();
            if (known) {
                // A known board without scores in the current period is valid with an empty list.
                result.valid = true;
                const int64_t period = Period(span, Now(s));
                struct Row {
                    std::string user;
                    int64_t score;
                    int64_t time;
                };
                std::vector<Row> rows;
                for (const auto& [user, player] : (*boards)[leaderboardId].items()) {
                    if (collection == Collection::Social && user != LOCAL_PLAYER_ID)
                        continue;
                    if (!player.is_object())
                        continue;
                    const auto entry = Entry(player, SpanKey(span));
                    // Entries of past periods stay in the file until a new report replaces them,
                    // so they are filtered out here.
                    if (entry && Period(span, entry->second) == period)
                        rows.push_back({user, entry->first, entry->second});
                }
                // Highest first; an equal score reached earlier ranks higher.
                std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                    // Rows equal in score and time keep the document's order, which is by user id.
                    return a.score != b.score ? a.score > b.score : a.time < b.time;
                });
                // A negative count means no limit, and zero gives a valid result without rows. The
                // sign is tested before the cast, which would turn -1 into a huge number.
                if (rowCount >= 0 && rows.size() > static_cast<size_t>(rowCount))
                    rows.resize(static_cast<size_t>(rowCount));
                // Ranks are positions in the sorted list, so two equal scores get 1 and 2 rather
                // than sharing a rank.
                for (size_t i = 0; i < rows.size(); ++i)
                    result.scores.push_back(
                        {static_cast<int64_t>(i + 1), rows[i].score, std::to_string(rows[i].score), rows[i].user});
            }
        }
        // Called after the lock is released, so it may call this class again from the worker
        // thread.
        if (done)
            done(std::move(result));
    });
}

void GameServicesPlatform::LoadUsers(const std::vector<std::string>& userIds,
                                     std::function<void(std::vector<UserProfile>)> done)
{
    engine::ThreadPool::Run([userIds, done = std::move(done)] {
        std::vector<UserProfile> profiles;
        {
            std::lock_guard lock(stateMutex);
            // Names are looked up without asking for sign-in or availability.
            const json doc = ReadLocked();
            const auto players = doc.find("players");
            std::set<std::string> seen;
            for (const std::string& id : userIds) {
                // A repeated id gives one profile, at the place of its first mention.
                if (!seen.insert(id).second)
                    continue;
                // Answered from the current setting before the file's names are looked at, so the
                // local player is found even when nothing has been stored.
                if (id == LOCAL_PLAYER_ID) {
                    profiles.push_back({id, LocalName()});
                    continue;
                }
                if (players == doc.end() || !players->is_object())
                    continue;
                const auto it = players->find(id);
                if (it != players->end() && it->is_string())
                    profiles.push_back({id, it->get<std::string>()});
            }
        }
        if (done)
            done(std::move(profiles));
    });
}

void GameServicesPlatform::ReportProgress(const std::string& achievementId, double percent,
                                          std::function<void(bool)> done)
{
    bool stored = false;
    {
        std::lock_guard lock(stateMutex);
        const State& s = S();
        if (s.authenticated && AvailableLocked(s) && !achievementId.empty()) {
            json doc = ReadLocked();
            json& achievements = ObjectMember(doc, "achievements");
            // 120 is stored as 100 and -5 as 0.
            const double clamped = std::clamp(percent, 0.0, 100.0);
            const auto it = achievements.find(achievementId);
            // Progress does not go back: with 40 stored, a report of 25 changes nothing. A new id
            // is stored even at 0, and a value that is not a number is replaced.
            if (it == achievements.end() || !it->is_number() || it->get<double>() < clamped)
                achievements[achievementId] = clamped;
            // As with scores, true tells that the save worked, even if the percentage stayed the
            // same.
            stored = WriteLocked(doc);
        }
    }
    if (done)
        engine::MainThread::Post([done = std::move(done), stored] { done(stored); });
}

void GameServicesPlatform::LoadAchievements(std::function<void(std::vector<AchievementState>)> done)
{
    // The file is read here on the calling thread and just the callback is put off, unlike the
    // score and profile loads. Signed out, the list arrives empty, the same as when there is no
    // progress.
    std::vector<AchievementState> list;
    {
        std::lock_guard lock(stateMutex);
        const State& s = S();
        if (s.authenticated && AvailableLocked(s)) {
            const json doc = ReadLocked();
            const auto achievements = doc.find("achievements");
            if (achievements != doc.end() && achievements->is_object())
                for (const auto& [id, percent] : achievements->items())
                    if (percent.is_number())
                        list.push_back({id, percent.get<double>()});
        }
    }
    if (done)
        engine::MainThread::Post([done = std::move(done), list = std::move(list)] { done(list); });
}

void GameServicesPlatform::ShowAchievementsUI()
{
    std::lock_guard lock(stateMutex);
    // Counted whether or not a player is signed in.
    ++S().achievementScreens;
}

int GameServicesPlatform::achievementScreensShown()
{
    std::lock_guard lock(stateMutex);
    return S().achievementScreens;
}

void GameServicesPlatform::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard lock(stateMutex);
    // An empty function brings back the system clock.
    S().clock = std::move(clock);
}

void GameServicesPlatform::Reset()
{
    std::lock_guard lock(stateMutex);
    // Results already posted still arrive with their old values, while loads waiting for a worker
    // see the fresh, signed-out state.
    S() = State{};
}

} // namespace platform
