/*
 * Turns statistic changes into finished missions, rank-ups and paid rewards, and keeps the
 * player's progress on disk. Changes wait in a queue until ApplyStatMods moves them into the
 * user's statistics; Process then measures them against the configuration, and what it finds done
 * becomes a numbered notice stored with the progress. A reward is paid through its notice, in an
 * order of disk writes that lets the next start tell whether an interrupted payment arrived.
 * Update drives this frame by frame: it runs queued work, polls, batches, swaps in a new
 * configuration and writes the file. The state is static and is touched without locks, apart from
 * the queue of main-thread actions, so other threads hand their work to QueueOnMainThread.
 */
#include "missions/MissionsSystem.h"

#include "engine/base/Random.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Global.h"
#include "core/Persist.h"
#include "core/SessionTally.h"
#include "core/ZindleString.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/base/Time.h"
#include "platform/ApplicationInfo.h"
#include "ui/Translation.h"

namespace korvan {

namespace fs = std::filesystem;

MissionsSystem* MissionsSystem::instance = nullptr;
std::shared_ptr<MissionsConfig> MissionsSystem::config_;
// An accepted patch waits here until a frame of Update in which neither a poll nor a batch is due,
// so the configuration is not exchanged in the middle of a download callback.
std::shared_ptr<MissionsConfig> MissionsSystem::nextConfig;
// The statistic names of the shipped configuration, which a patch does not change.
// CreateAchievementStubs uses them to hide started missions that count something this build did
// not ship with.
std::vector<std::string> MissionsSystem::shippedStats;
bool MissionsSystem::patching = false;
// The earliest date stands for "no expiry known". patchExpired stays false while it is in place,
// so no repeat download starts before a first one has been asked for and answered.
engine::UtcDateTime MissionsSystem::patchContentExpires = MissionsDate::Earliest();
RemoteTextSource MissionsSystem::patchSource;
std::unique_ptr<MissionsUser> MissionsSystem::user_;
// Built from the statistics of the current user_, so replacing the user means making a new
// collection too, as LoadUser does.
std::unique_ptr<StatsCollection> MissionsSystem::statsCollection_;
std::deque<MissionsStatMod> MissionsSystem::statMods_;
// The last value seen of each polled counter in this round. UpdateProgressiveStat pushes only the
// difference from it.
std::map<std::string, int32_t, std::less<>> MissionsSystem::progressiveStats;
std::vector<MissionsSystem::Notice> MissionsSystem::pendingMissionCompletes;
std::vector<MissionsSystem::Notice> MissionsSystem::pendingRankUps;
bool MissionsSystem::bSavingRequired = false;
bool MissionsSystem::needsGrantDigitalProductItemFinalize = false;
// This and the four calendar fields below are one snapshot taken by RefreshDate. Code that
// compares dates refreshes first, then works with the same moment to its end.
engine::UtcDateTime MissionsSystem::utcNow{};
int32_t MissionsSystem::year = 0;
int64_t MissionsSystem::day = 0;
int64_t MissionsSystem::week = 0;
int64_t MissionsSystem::month = 0;
engine::Event<MissionsSystem::Notice> MissionsSystem::onMissionComplete;
engine::Event<MissionsSystem::Notice> MissionsSystem::onMissionCompleteNotification;
engine::Event<MissionsSystem::Notice> MissionsSystem::onMissionCompleteToastie;
engine::Event<MissionsSystem::Notice> MissionsSystem::onRankUpNotification;
MissionsSystem::Hook MissionsSystem::onChangedMissionsConfig;
MissionsSystem::Hook MissionsSystem::onProcess;
MissionsSystem::Hook MissionsSystem::onRewardOwed;
MissionsSystem::Hook MissionsSystem::onRewardOwedAwarded;
MissionsSystem::Hook MissionsSystem::onRewardOffered;
MissionsSystem::Hook MissionsSystem::onMissionsRefreshed;
std::function<float()> MissionsSystem::gameTimeSource;
std::function<void(std::string_view)> MissionsSystem::faultPoint;
bool MissionsSystem::settled_ = false;
// Splits notices by origin: numbers below it came with the loaded file, the rest were made by this
// process. If the file's next number is 5, notices 1 to 4 are old and 5 is the first live one.
int64_t MissionsSystem::firstLiveSerial_ = 1;
std::counting_semaphore<MissionsSystem::MAIN_THREAD_QUEUE_LIMIT> MissionsSystem::semRequest{0};
std::atomic<int> MissionsSystem::pendingRequests{0};
std::mutex MissionsSystem::mainThreadMutex;
std::queue<std::function<void()>> MissionsSystem::UpdateOnMainThreadActions;
uint64_t MissionsSystem::generation = 0;

namespace {

// The engine raises these three statistics itself, in Awake, EndRound and Process, so a mission
// condition can name them like a statistic of the game.
constexpr const char* LOGGED_IN_STAT = "logged_in";
constexpr const char* ROUNDS_STAT = "rounds";
constexpr const char* ACHIEVEMENTS_COMPLETED_STAT = "achievements_completed";

// A plain statistic runs on across rounds and days, so missions measure it from a stored base. The
// suffixed ones restart or count days by themselves and are compared as they stand.
bool IsPlain(std::string_view name)
{
    return !ZindleString::EndsWith(name, MissionsUserStat::PER_ROUND_SUFFIX) &&
           !ZindleString::EndsWith(name, MissionsUserStat::FOR_DAYS_SUFFIX) &&
           !ZindleString::EndsWith(name, MissionsUserStat::FOR_DAYS_STREAK_SUFFIX);
}

// Process sets the per-round statistics of a finished mission back to zero, so that the same
// amount is not used for the next one.
bool IsPerRound(std::string_view name)
{
    return ZindleString::EndsWith(name, MissionsUserStat::PER_ROUND_SUFFIX);
}

// Statistic sums and progress stop at the 64-bit limits: amounts are 64-bit
// and stored values come from the progress file, so a sum may leave the range.
int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum can leave the range only when both operands have the same sign, so the sign of b alone
    // tells which end was passed: the maximum plus 1 stays the maximum, the minimum plus -1 stays
    // the minimum.
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Here the signs must differ for an overflow. Taking a positive b away can only fall below the
    // minimum; taking a negative one away can only pass the maximum, as in 0 minus the minimum,
    // which gives the maximum.
    return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// A 64-bit quantity as the 32-bit one rewards and texts carry.
int32_t Narrow(int64_t v)
{
    // Keeps the low 32 bits and does not clamp, unlike the sums above: 4294967297 becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void Raise(const MissionsSystem::Hook& hook)
{
    if (hook)
        hook();
}

} // namespace

MissionsSystem::~MissionsSystem()
{
    // An idle second component may be destroyed while the first is still running, so the pointer
    // is cleared only by its owner. Nothing is saved here; OnDestroy does that.
    if (instance == this)
        instance = nullptr;
}

// ---------------------------------------------------------------- creation

void MissionsSystem::Awake()
{
    if (instance && instance != this)
        return; // one engine per process; a second component stays idle
    // The order from here on matters. The configuration is read before the user, because NewUser
    // takes the first rank from it, and Process runs before RefreshActiveMissions, because only
    // Process creates the set records that the refresh fills; sets without a record are skipped
    // there.
    instance = this;
    LinkAnalytics();
    statMods_.clear();
    ReadConfiguration();
    LoadUser();
    // The login is queued and not yet counted by the Process call below. Update applies it once
    // STAT_BATCH_DELAY has passed since that call.
    AddStatMod(LOGGED_IN_STAT, StatOp::Add, 1);
    Process();
    // The day's assignments of the sets with a limited number of active missions.
    RefreshActiveMissions(true);
}

void MissionsSystem::OnDestroy()
{
    if (instance != this)
        return;
    // What changed since the last frame's save (a notice held at the end
    // of the last round, a reward paid) reaches the disk at the quit.
    if (bSavingRequired) {
        // Save_ is called directly, since a request made with Save would need another Update to be
        // carried out.
        Save_();
        Persist::Flush();
    }
    instance = nullptr;
}

std::optional<std::string> MissionsSystem::LoadResourceJson(std::string_view filename)
{
    const std::string path = Global::ResourceRoot() + "/" + std::string(filename);
    if (auto text = engine::Resources::LoadText(path))
        return text;
    // The second try drops the extension, so "missions.json" is also looked for as "missions". A
    // dot followed by a slash belongs to a folder name and is not cut: "a.b/missions" gets no
    // second try.
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        if (auto text = engine::Resources::LoadText(path.substr(0, dot)))
            return text;
    }
    return std::nullopt;
}

void MissionsSystem::ReadConfiguration()
{
    std::optional<std::string> text = LoadResourceJson(MissionsFilename);
    // An empty configuration is put in place before the text is looked at, so config_ is not null
    // on any way out of this method.
    config_ = std::make_shared<Config>();
    if (!text || text->empty()) {
        // Without a shipped document the engine still runs, on an empty
        // configuration, and asks for no patch.
        shippedStats.clear();
        return;
    }
    // A shipped text that is not a readable document leaves the empty
    // configuration in force (any later patch with a date is then newer).
    if (!config_->Setup(*text))
        engine::Log::Warning("missions: the shipped " + std::string(MissionsFilename) + " cannot be read (" +
                             config_->lastError + "); no missions until a patch arrives");
    // Taken before the download starts, so the list describes the shipped document even after a
    // patch has replaced config_.
    shippedStats = config_->stats_;
    DownloadMissionsConfig();
}

// ---------------------------------------------------------------- patch

bool MissionsSystem::patchExpired()
{
    return patchContentExpires != MissionsDate::Earliest() && !patching &&
           engine::Clock::UtcNow() > patchContentExpires;
}

void MissionsSystem::EndPatch(bool failed)
{
    // A failure overwrites the expiry, also the one OnMissionsPatchText has just taken from the
    // address. The next attempt then comes after RETRY_AFTER_FAILURE and not at the address's own
    // date. A success leaves that date in force.
    if (failed)
        patchContentExpires = engine::Clock::UtcNow() + RemoteTextSource::RETRY_AFTER_FAILURE;
    patching = false;
}

void MissionsSystem::DownloadMissionsConfig()
{
    // Set before the fetch: if a callback ran at once, EndPatch would clear the flag, and setting
    // it afterwards would block later downloads for good.
    patching = true;
    patchSource.Fetch(
        generation, [](const std::string& address, std::string text) { OnMissionsPatchText(address, text); },
        [] { EndPatch(true); });
}

void MissionsSystem::OnMissionsPatchText(const std::string& address, const std::string& text)
{
    patchContentExpires = patchSource.ExpiryOf(address);

    if (config_ && config_->JsonStringMatches(text)) {
        EndPatch(false); // the same document is already in force
        return;
    }
    // The text is read into an object of its own, so one that fails Setup or is refused as a
    // replacement leaves the running configuration as it was.
    auto candidate = std::make_shared<Config>();
    if (candidate->Setup(text) &&
        Config::AcceptsReplacement(config_.get(), *candidate, platform::ApplicationInfo::Version())) {
        // Only parked here. Update makes the exchange, raises onChangedMissionsConfig and
        // processes against the new document.
        nextConfig = std::move(candidate);
        EndPatch(false);
        return;
    }
    EndPatch(true);
}

void MissionsSystem::PushNextConfig(std::shared_ptr<Config> config)
{
    // Skips the AcceptsReplacement check that a downloaded patch must pass. A configuration
    // already waiting is dropped for this one, and a null pointer simply cancels it.
    nextConfig = std::move(config);
}

// ---------------------------------------------------------------- per frame

float MissionsSystem::GameTime()
{
    return gameTimeSource ? gameTimeSource() : engine::Time::GameTime();
}

bool MissionsSystem::QueueOnMainThread(std::function<void()> action)
{
    if (!action)
        return false;
    std::lock_guard lock(mainThreadMutex);
    // The queue's bound is also the semaphore's maximum. Update takes a permit before it pops, so
    // there are never more permits than queued actions, and this check keeps release() within the
    // range the semaphore is declared for.
    if (UpdateOnMainThreadActions.size() >= static_cast<size_t>(MAIN_THREAD_QUEUE_LIMIT))
        return false;
    UpdateOnMainThreadActions.push(std::move(action));
    semRequest.release();
    // Counted after the release, so a count seen means a release to take.
    pendingRequests.fetch_add(1, std::memory_order_release);
    return true;
}

void MissionsSystem::Update()
{
    if (instance != this)
        return;
    // Called in each frame because rewards may not be ready at the start; once they are, the work
    // is done a single time per loaded user.
    SettleHeldNotices();

    // 1. At most one action handed to the main thread.
    if (pendingRequests.load(std::memory_order_acquire) > 0 && semRequest.try_acquire()) {
        pendingRequests.fetch_sub(1, std::memory_order_relaxed);
        std::function<void()> action;
        {
            std::lock_guard lock(mainThreadMutex);
            if (!UpdateOnMainThreadActions.empty()) {
                // The action is moved out under the lock but called after it is released. An
                // action may thus call QueueOnMainThread itself, which would otherwise lock the
                // same std::mutex twice on one thread.
                action = std::move(UpdateOnMainThreadActions.front());
                UpdateOnMainThreadActions.pop();
            }
        }
        if (action)
            action();
    }

    // 2. The poll of the run's counters, or 3. a batch, a swap or a patch.
    const float now = GameTime();
    // At most one branch of this chain runs in a frame, in this order of precedence. A poll that
    // finds no change still uses up its frame, and a waiting configuration gives way to a batch
    // that is due.
    if (roundActive() && now - lastProgressiveStatUpdate > PROGRESSIVE_STAT_INTERVAL) {
        lastProgressiveStatUpdate = now;
        // Polled changes are applied and judged at once, without the batch delay, so a mission can
        // be completed in the middle of a round.
        if (ApplyProgressiveStats()) {
            ApplyStatMods();
            Process();
        }
    } else if (!statMods_.empty() && user_ && engine::Clock::UtcNow() - user_->lastProcessed_ >= STAT_BATCH_DELAY) {
        // The delay counts from the last processing, and Process stamps that time again, so a
        // burst of changes costs one walk over the missions and not one per change.
        ApplyStatMods();
        Process();
    } else if (nextConfig) {
        config_ = std::move(nextConfig);
        nextConfig.reset();
        // Raised before Process, so listeners know of the new configuration before missions are
        // announced from it.
        Raise(onChangedMissionsConfig);
        Process();
    } else if (patchExpired()) {
        DownloadMissionsConfig();
    }

    // 4. The finalize step after rewards.
    if (needsGrantDigitalProductItemFinalize) {
        // Payments only set the flag, so several of them between two frames share this one call.
        // It stands before the save so that one write covers the whole frame.
        GrantDigitalProductFinalize();
        needsGrantDigitalProductItemFinalize = false;
    }
    // 5. The save.
    if (bSavingRequired)
        Save_();
}

// ---------------------------------------------------------------- rounds

bool MissionsSystem::roundActive()
{
    return user_ && user_->roundActive_;
}

void MissionsSystem::StartRound()
{
    if (!user_)
        return;
    // A round still open is ended in full first, so its notices are delivered and it counts in the
    // rounds statistic.
    if (roundActive())
        EndRound();
    // Runs before the flag and the number change: inside _StartRound, roundActive() is still false
    // and round_ still names the previous round.
    if (instance)
        instance->_StartRound();
    // Raising the number is what restarts the per-round statistics. Nothing is cleared here; the
    // next change to a statistic finds an older number stored and begins again from its own
    // amount.
    user_->round_ = SaturatingAdd(user_->round_, 1);
    user_->roundActive_ = true;
}

void MissionsSystem::EndRound()
{
    if (!roundActive())
        return;
    // Comes first so that notices brought by the progress file can join the pending lists, which
    // are handed out further down.
    SettleHeldNotices();
    ClearProgressiveStats();
    if (instance) {
        instance->ApplySessionStats();
        instance->_EndRound();
    }
    DoPendingMissionCompletes();
    DoPendingRankUps();
    // Queued and applied while the round is still marked active, so this change and those left by
    // ApplySessionStats go into the per-round values of the round that is ending.
    AddStatMod(ROUNDS_STAT, StatOp::Add, 1);
    ApplyStatMods();
    // Cleared before Process. A mission completed by that walk then goes straight to the
    // notification listener; with the flag still set it would wait in the pending list for the end
    // of another round.
    user_->roundActive_ = false;
    Process();
    Save();
}

void MissionsSystem::CancelRound()
{
    if (!roundActive())
        return;
    ClearProgressiveStats();
    if (instance)
        instance->_EndRound();
}

// ---------------------------------------------------------------- statistics

void MissionsSystem::AddStatMod(std::string_view stat, StatOp op, int64_t amount)
{
    // Only queues the change. Entries for the same statistic are not merged and apply in the order
    // they came, so Set 10 followed by Add 2 ends at 12.
    statMods_.push_back(StatMod{std::string(stat), op, amount});
}

void MissionsSystem::IncrementStat(std::string_view name, int32_t value)
{
    if (value != 0)
        Stats().Add(name, value);
}

void MissionsSystem::SetStat(std::string_view name, int32_t value)
{
    Stats().Set(name, value);
}

StatsCollection& MissionsSystem::Stats()
{
    // Can be called before LoadUser, in which case a fresh user is made to hold the values.
    // LoadUser later replaces the user and the collection together.
    if (!statsCollection_) {
        if (!user_)
            user_ = NewUser();
        statsCollection_ = std::make_unique<StatsCollection>(user_->stats_);
    }
    return *statsCollection_;
}

bool MissionsSystem::UpdateProgressiveStat(std::string_view stat, int32_t value)
{
    // With polls of 5, 5 and 8, the first stores 0 and pushes nothing, the second pushes 5 and the
    // third pushes 3. The return value is true when the counter is new or has moved.
    auto it = progressiveStats.find(stat);
    if (it == progressiveStats.end()) {
        // The first sighting in a round is a baseline of zero, so the whole
        // value is pushed at the next poll.
        progressiveStats.emplace(std::string(stat), 0);
        return true;
    }
    if (it->second == value)
        return false;
    // Subtracted as unsigned numbers, where wrapping is defined, so two far-apart counter values
    // cause no signed overflow. A counter that falls from 8 to 6 pushes -2.
    IncrementStat(stat, static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(it->second)));
    it->second = value;
    return true;
}

void MissionsSystem::ClearProgressiveStats()
{
    progressiveStats.clear();
}

void MissionsSystem::ApplyStatMods()
{
    // Read once for the whole batch, so its changes all belong to the same day even when midnight
    // passes meanwhile.
    RefreshDate();
    if (!user_) {
        statMods_.clear();
        return;
    }
    auto& stats = user_->stats_;
    const bool inRound = user_->roundActive_;
    while (!statMods_.empty()) {
        const StatMod mod = std::move(statMods_.front());
        statMods_.pop_front();
        const std::string& n = mod.name_;
        const int64_t a = mod.amount_;

        // A change to one name keeps four entries up to date: the name itself and its three
        // suffixed companions, created here when absent. These references are held while further
        // entries are inserted, so stats_ has to be a container whose references survive
        // insertion, as those of std::map do.
        UserStat& perRound = stats[n + MissionsUserStat::PER_ROUND_SUFFIX];
        UserStat& days = stats[n + MissionsUserStat::FOR_DAYS_SUFFIX];
        UserStat& streak = stats[n + MissionsUserStat::FOR_DAYS_STREAK_SUFFIX];

        auto it = stats.find(n);
        // On a first change Set and Add mean the same. Made outside a round, it leaves the
        // per-round value at 0, while today already counts as one day and as a streak of one.
        if (it == stats.end()) {
            UserStat created;
            created.value_ = a;
            perRound.value_ = inRound ? a : 0;
            days.value_ = 1;
            streak.value_ = 1;
            it = stats.emplace(n, created).first;
        } else {
            UserStat& stat = it->second;
            stat.value_ = mod.op_ == StatOp::Set ? a : SaturatingAdd(stat.value_, a);
            if (inRound) {
                // In a per-round entry roundDay_ holds a round number. Adding 2 and then 3 in
                // round 7 gives 5; a first Add of 4 in round 8 finds the 7 and starts over at 4.
                if (perRound.roundDay_ != user_->round_ || mod.op_ == StatOp::Set)
                    perRound.value_ = a;
                else
                    perRound.value_ = SaturatingAdd(perRound.value_, a);
            }
            // A day counts once, however many changes it brings, because the stamp below equals
            // today after the first of them.
            if (days.roundDay_ != day)
                days.value_ = SaturatingAdd(days.value_, 1);
            // With the last change on day 10, one on day 11 extends the streak, one on day 13
            // starts it again at 1, and another on day 10 does neither.
            if (streak.roundDay_ == day - 1)
                streak.value_ = SaturatingAdd(streak.value_, 1);
            else if (streak.roundDay_ < day - 1)
                streak.value_ = 1;
        }
        // The stamps are written last, since the comparisons above need the previous ones.
        it->second.roundDay_ = day;
        days.roundDay_ = day;
        streak.roundDay_ = day;
        perRound.roundDay_ = user_->round_;
    }
}

// ---------------------------------------------------------------- dates

void MissionsSystem::RefreshDate()
{
    // The fields come from a single clock reading, so day, week and month cannot fall on different
    // sides of midnight.
    const MissionsCalendar c = MissionsCalendar::At(engine::Clock::UtcNow());
    utcNow = c.utcNow;
    year = c.year;
    day = c.day;
    week = c.week;
    month = c.month;
}

// ---------------------------------------------------------------- processing

void MissionsSystem::Process()
{
    if (!user_)
        return;
    RefreshDate();
    // Held for the whole walk: a swap or listener cannot free what is walked.
    const std::shared_ptr<Config> config = config_;
    if (!config) {
        // The time is stamped even without a configuration, because Update measures its batch
        // delay from it.
        user_->lastProcessed_ = utcNow;
        Raise(onProcess);
        return;
    }

    const bool usingRewardSets = config->usingRewardSets();
    // Counted before the walk and again after it. The difference shows whether this very walk
    // finished the last assigned mission.
    const int32_t remaining = usingRewardSets ? GetAssignedMissionsRemaining() : 0;
    if (usingRewardSets && remaining > 0 && GetTimeSinceAssignedMissionsLast() >= std::chrono::hours(24)) {
        // CancelAllMissions empties the assignment lists and calls Process itself, so this call
        // stops here. The inner call finds nothing remaining and does not come this way again.
        CancelAllMissions();
        return;
    }

    auto& stats = user_->stats_;
    for (const auto& set : config->achSets_) {
        // Recurrence and end of the player's record.
        if (auto it = user_->achs_.find(set->id_); it != user_->achs_.end()) {
            const UserAchSet& record = it->second;
            bool drop = false;
            // Dropping the record forgets completions, assignments and bases together, which is
            // how a recurring set starts over; RecordFor makes a new one below. Periods are
            // compared by number: a daily record stamped with day 10 goes on day 11.
            switch (set->recurs_) {
            case Recurs::OnCompletion:
                drop = std::all_of(set->achievements_.begin(), set->achievements_.end(), [&](const auto& a) {
                    return record.completedAchs_.contains(a->id_);
                });
                break;
            case Recurs::Daily: drop = record.dayWeekMonth_ != day; break;
            case Recurs::Weekly: drop = record.dayWeekMonth_ != week; break;
            case Recurs::Monthly: drop = record.dayWeekMonth_ != month; break;
            default: break;
            }
            if (drop || utcNow > set->ends_)
                user_->achs_.erase(it);
        }

        // Collected during the walk and zeroed after the set's last mission, so missions of one
        // set that share a per-round statistic are judged by the same value.
        std::vector<std::string> resetList;
        auto addPerRound = [&](const Achievement& mission) {
            for (const Condition& c : mission.conditions_)
                if (IsPerRound(c.stat_))
                    resetList.push_back(c.stat_);
        };

        if (set->starts_ <= utcNow && utcNow <= set->ends_) {
            for (const auto& mission : set->achievements_) {
                // Looked up again for each mission, since a listener called by MissionComplete may
                // process again and replace the record.
                UserAchSet& record = RecordFor(*set);
                // In a limited set, missions that are not assigned are passed over entirely, so
                // they collect no bases and cannot complete unnoticed.
                if (set->activeLimited() &&
                    std::find(record.missions_.begin(), record.missions_.end(), mission->id_) == record.missions_.end())
                    continue;
                if (record.completedAchs_.contains(mission->id_))
                    continue;

                UserAch& entry = record.inProgressAchs_[mission->id_];
                bool passed = true;
                for (const Condition& condition : mission->conditions_) {
                    const std::string& name = condition.stat_;
                    auto statIt = stats.find(name);
                    // A statistic without an entry fails the condition. If the configuration
                    // declares it, its base is fixed at 0 now, so its first amount counts in full;
                    // an undeclared one gets its base when it first appears and starts from there.
                    if (statIt == stats.end()) {
                        if (IsPlain(name) && config->DeclaresStat(name))
                            entry.statBases_[name] = 0;
                        passed = false;
                        continue;
                    }
                    int64_t progress = statIt->second.value_;
                    if (IsPlain(name)) {
                        auto base = entry.statBases_.find(name);
                        if (base == entry.statBases_.end())
                            base = entry.statBases_.emplace(name, progress).first;
                        // With a base of 40 and a statistic of 47 the progress is 7. A base
                        // created just above equals the current value and gives 0.
                        progress = SaturatingSub(progress, base->second);
                    }
                    if (!passed)
                        continue; // bases are still set up
                    passed = condition.Test(progress);
                }
                if (!passed) {
                    // Say a mission wants 5 of one statistic and 2 of another, and this walk finds
                    // 5 and 1. Both bases move up and both start again at 0. A mission with a
                    // single condition keeps its base and gathers progress over many walks.
                    if (mission->conditions_.size() >= 2) {
                        // All conditions must hold in one processing: a
                        // failed test moves every plain base up to now.
                        for (const Condition& condition : mission->conditions_) {
                            if (!IsPlain(condition.stat_))
                                continue;
                            auto statIt = stats.find(condition.stat_);
                            entry.statBases_[condition.stat_] = statIt == stats.end() ? 0 : statIt->second.value_;
                        }
                        addPerRound(*mission);
                    }
                    continue;
                }
                // A completed mission uses up its per-round amounts as well.
                addPerRound(*mission);

                UserAch completed;
                completed.date_ = utcNow;
                // Entered before anything is announced: a listener that triggers another
                // processing then finds the mission done and cannot complete it twice.
                record.completedAchs_.insert_or_assign(mission->id_, std::move(completed));
                // Queued like other changes, so missions that count completions see this one in a
                // later processing, not in this walk.
                AddStatMod(ACHIEVEMENTS_COMPLETED_STAT, StatOp::Add, 1);
                SessionTally::Add("missions-completed");
                MissionComplete(CreateMissionCompletion(mission));
            }
        }

        for (const std::string& name : resetList) {
            auto statIt = stats.find(name);
            if (statIt != stats.end())
                statIt->second.value_ = 0;
        }
    }

    // The rank walk: one rank-up, straight to the last qualifying rank after the current one.
    if (config->usingRanks() && config->ranks_->size() >= 2) {
        const auto& ranks = *config->ranks_;
        // If the user's rank is not in the list, current stays at -1 and any qualifying rank lies
        // above it.
        int current = -1, target = -1;
        for (int i = 0; i < static_cast<int>(ranks.size()); ++i) {
            const Rank& rank = *ranks[static_cast<size_t>(i)];
            if (rank.id_ == user_->rankId_) {
                current = i;
                continue;
            }
            auto statIt = stats.find(rank.stat_);
            if (statIt != stats.end() && statIt->second.value_ >= rank.value_)
                target = i;
        }
        // A target below the current rank is ignored, so a falling statistic does not demote. With
        // index 0 held and 1, 2 and 3 reached, the user gets index 3 and one notice, and no
        // notices for 1 and 2.
        if (current < target) {
            const auto& reached = ranks[static_cast<size_t>(target)];
            user_->rankId_ = reached->id_;
            SessionTally::Add("rank-ups");
            RankUp(CreateRankCompletion(reached));
        }
    }

    if (usingRewardSets) {
        auto offered = user_->rewardOffered(config.get());
        // The offer becomes a debt only in the walk that brings the count down to 0. With nothing
        // assigned beforehand this does not happen; MoveOfferedRewardToOwedReward covers an offer
        // made later.
        if (remaining > 0 && offered && GetAssignedMissionsRemaining() == 0) {
            user_->SetRewardOwed(offered.get());
            user_->SetRewardOffered(nullptr);
            Raise(onRewardOwed);
            Save();
        }
    }

    user_->lastProcessed_ = utcNow;
    Raise(onProcess);
}

// ---------------------------------------------------------------- assignment

int32_t MissionsSystem::GetAssignedMissionsRemaining()
{
    if (!config_ || !user_)
        return 0;
    int32_t remaining = 0;
    for (const auto& set : config_->achSets_) {
        if (!set->activeLimited())
            continue;
        auto it = user_->achs_.find(set->id_);
        if (it == user_->achs_.end())
            continue;
        // An assigned id that the set no longer has is not counted, as no processing could ever
        // complete it.
        for (const std::string& id : it->second.missions_)
            if (set->FindAchievement(id) && !it->second.completedAchs_.contains(id))
                ++remaining;
    }
    return remaining;
}

engine::Ticks MissionsSystem::GetTimeSinceAssignedMissionsLast()
{
    RefreshDate();
    // Zero for a user who was never given missions, so the 24-hour check in Process does not fire
    // for a new player.
    if (!user_ || !user_->hasHadMissionsAssignedBefore())
        return engine::Ticks::zero();
    return utcNow - user_->lastAssignedMissions_;
}

void MissionsSystem::CancelAllMissions()
{
    RefreshDate();
    if (!config_ || !user_)
        return;
    const std::shared_ptr<Config> config = config_;
    bool changed = false;
    for (const auto& set : config->achSets_) {
        auto it = user_->achs_.find(set->id_);
        if (it == user_->achs_.end())
            continue;
        UserAchSet& record = it->second;
        // Goes backwards so that an erase does not shift entries still to be visited. The id is
        // copied because the erase destroys the original.
        for (size_t i = record.missions_.size(); i-- > 0;) {
            const std::string id = record.missions_[i];
            if (set->FindAchievement(id)) {
                // Entered as completed but without a notice, so no reward follows. The entry keeps
                // the mission from being drawn again while the completion record stands.
                UserAch done;
                done.date_ = utcNow;
                record.completedAchs_.insert_or_assign(id, std::move(done));
            }
            record.missions_.erase(record.missions_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    if (changed)
        Save();
    Process();
}

void MissionsSystem::RefreshActiveMissions(bool shouldAssignNewMissions)
{
    RefreshDate();
    const std::shared_ptr<Config> config = config_;
    if (config && user_ && !config->achSets_.empty()) {
        bool changed = false;
        for (const auto& set : config->achSets_) {
            if (!set->activeLimited())
                continue;
            // The record comes from Process, which creates it once the set's dates have been
            // reached. Until then there is nothing to fill.
            auto it = user_->achs_.find(set->id_);
            if (it == user_->achs_.end())
                continue;
            UserAchSet& record = it->second;
            auto& assigned = record.missions_;
            // 1. The 24-hour window of the day's completions.
            if (record.missionsCompletedDate + std::chrono::hours(24) < utcNow) {
                record.missionsCompletedDate = utcNow;
                record.missionsCompletedToday = 0;
            }
            // 2. Ids the set no longer has.
            for (size_t i = assigned.size(); i-- > 0;)
                if (!set->FindAchievement(assigned[i]))
                    assigned.erase(assigned.begin() + static_cast<std::ptrdiff_t>(i));
            // 3. Completed assignments leave the list.
            std::vector<std::string> justCompleted;
            for (const auto& [id, done] : record.completedAchs_) {
                auto found = std::find(assigned.begin(), assigned.end(), id);
                if (found == assigned.end())
                    continue;
                assigned.erase(found);
                justCompleted.push_back(id);
                if (record.missionsCompletedToday < std::numeric_limits<int32_t>::max())
                    ++record.missionsCompletedToday;
            }
            // 4. A full set, or no new assignments asked for, ends the refresh.
            const int32_t active = set->activeCount_;
            const int32_t held = static_cast<int32_t>(assigned.size());
            if (held >= active || !shouldAssignNewMissions)
                return;
            // 5. The candidates.
            auto isAssigned = [&](const std::string& id) {
                return std::find(assigned.begin(), assigned.end(), id) != assigned.end();
            };
            std::vector<std::shared_ptr<const Achievement>> candidates;
            for (const auto& mission : set->achievements_)
                if (!isAssigned(mission->id_) && !record.completedAchs_.contains(mission->id_))
                    candidates.push_back(mission);
            // With 3 active, none held and 5 candidates the result is 3 and the list stands. With
            // 2 candidates, or with one mission still held, it is at most 2: the completions are
            // forgotten and the pool is built again from the whole set, without those assigned or
            // just finished.
            if (std::min(static_cast<int32_t>(candidates.size()), active - held) < active) {
                record.completedAchs_.clear();
                candidates.clear();
                for (const auto& mission : set->achievements_)
                    if (!isAssigned(mission->id_) && std::find(justCompleted.begin(), justCompleted.end(),
                                                               mission->id_) == justCompleted.end())
                        candidates.push_back(mission);
            }
            // 6. Shuffled: each position swapped with one drawn from all. The
            // draws come from a source of the engine's own, so that assigning
            // missions moves none of the game's other random choices.
            const int count = static_cast<int>(candidates.size());
            // Being static, the generator is seeded once and runs on across sets, refreshes and
            // ResetForTesting.
            static std::mt19937 draws = engine::Random::Stream("missions");
            for (int i = 0; i < count; ++i) {
                // Inside the loop count is at least 1, so the range is valid; an empty candidate
                // list does not get here.
                std::uniform_int_distribution<int> pick(0, count - 1);
                std::swap(candidates[static_cast<size_t>(i)], candidates[static_cast<size_t>(pick(draws))]);
            }
            // 7. How many are drawn.
            const int64_t leftToday =
                std::max<int64_t>(0, static_cast<int64_t>(set->achievements_.size()) - record.missionsCompletedToday);
            // The smallest limit decides. With 6 candidates, 3 free places and a set of 10
            // missions of which 9 were finished in the current window, leftToday is 1 and one
            // mission is drawn.
            const int64_t n = std::min<int64_t>({static_cast<int64_t>(count), active - held, leftToday});
            // 8. The draw, with fresh bases.
            if (n > 0) {
                // Only a draw that assigns something restarts the 24 hours after which Process
                // cancels what is left.
                user_->lastAssignedMissions_ = utcNow;
                for (int64_t i = 0; i < n; ++i) {
                    const Achievement& mission = *candidates[static_cast<size_t>(i)];
                    assigned.push_back(mission.id_);
                    UserAch& entry = record.inProgressAchs_[mission.id_];
                    for (const Condition& condition : mission.conditions_) {
                        if (!IsPlain(condition.stat_))
                            continue;
                        auto stat = user_->stats_.find(condition.stat_);
                        // Overwrites a base from an earlier assignment, so what the player did
                        // before this moment does not count.
                        entry.statBases_[condition.stat_] = stat == user_->stats_.end() ? 0 : stat->second.value_;
                    }
                }
            }
            changed = true;
        }
        if (changed)
            Save();
    }
    Raise(onMissionsRefreshed);
}

bool MissionsSystem::HasHadMissionsAssignedBefore()
{
    return user_ && user_->hasHadMissionsAssignedBefore();
}

bool MissionsSystem::AreAssignedMissionsCompleted()
{
    // The first half matters for a new player, who has nothing remaining simply because nothing
    // was ever assigned.
    return HasHadMissionsAssignedBefore() && GetAssignedMissionsRemaining() == 0;
}

engine::Ticks MissionsSystem::GetTimeTillAssignedMissionsRefresh()
{
    RefreshDate();
    if (!user_ || !user_->hasHadMissionsAssignedBefore())
        return engine::Ticks::zero();
    // Goes negative once the day is over: 20 hours after the assignment it gives 4 hours, after 25
    // hours minus 1.
    return user_->lastAssignedMissions_ + std::chrono::hours(24) - utcNow;
}

MissionsSystem::UserAchSet& MissionsSystem::RecordFor(const MissionsAchievementSet& set)
{
    // Needs a user and a fresh RefreshDate, which the callers see to. A new record is stamped with
    // the current period, and Process later compares that stamp; for other kinds of recurrence it
    // keeps its default.
    auto it = user_->achs_.find(set.id_);
    if (it == user_->achs_.end()) {
        UserAchSet created(utcNow);
        if (set.recurs_ == Recurs::Daily)
            created.dayWeekMonth_ = day;
        else if (set.recurs_ == Recurs::Weekly)
            created.dayWeekMonth_ = week;
        else if (set.recurs_ == Recurs::Monthly)
            created.dayWeekMonth_ = month;
        it = user_->achs_.emplace(set.id_, std::move(created)).first;
    }
    return it->second;
}

void MissionsSystem::CancelMission(std::string_view name)
{
    RefreshDate();
    const std::shared_ptr<Config> config = config_;
    if (!config || !user_)
        return;
    bool changed = false;
    for (const auto& set : config->achSets_) {
        // The same mission id may appear in several sets, so the walk goes on after a match.
        if (!set->FindAchievement(name))
            continue;
        UserAchSet& record = RecordFor(*set);
        if (record.completedAchs_.contains(name))
            return; // already done: nothing saved, nothing processed
        UserAch done;
        done.date_ = utcNow;
        record.completedAchs_.insert_or_assign(std::string(name), std::move(done));
        changed = true;
    }
    if (changed)
        Save();
    Process();
}

void MissionsSystem::SetOfferedReward(std::string_view id)
{
    if (!config_ || !user_)
        return;
    // An unknown id changes nothing: an offer made earlier stays.
    auto set = config_->FindRewardSet(id);
    if (!set)
        return;
    user_->SetRewardOffered(set.get());
    Save();
    Raise(onRewardOffered);
}

bool MissionsSystem::RewardOffered()
{
    return user_ && user_->rewardOffered(config_.get()) != nullptr;
}

bool MissionsSystem::RewardOwed()
{
    return user_ && user_->rewardOwed(config_.get()) != nullptr;
}

namespace {

void EachReward(const std::shared_ptr<const MissionsRewardSet>& set,
                const std::function<void(const std::string&, int32_t)>& each)
{
    if (!set || !each)
        return;
    for (const MissionsAchReward& line : set->rewards)
        each(line.rewardId_, Narrow(line.qty_));
}

} // namespace

void MissionsSystem::GetOfferedRewards(const std::function<void(const std::string&, int32_t)>& each)
{
    if (user_)
        EachReward(user_->rewardOffered(config_.get()), each);
}

void MissionsSystem::GetOwedRewards(const std::function<void(const std::string&, int32_t)>& each)
{
    if (user_)
        EachReward(user_->rewardOwed(config_.get()), each);
}

void MissionsSystem::MoveOfferedRewardToOwedReward()
{
    if (!user_)
        return;
    auto offered = user_->rewardOffered(config_.get());
    // Serves an offer made after the last mission was already done, which Process does not pick
    // up, since it reacts only when the count falls to 0 during its own walk.
    if (!offered || GetAssignedMissionsRemaining() != 0)
        return;
    user_->SetRewardOwed(offered.get());
    user_->SetRewardOffered(nullptr);
    // The debt is kept with the progress, so a restart cannot lose it.
    Save();
    Raise(onRewardOwed);
}

bool MissionsSystem::AwardOwedReward()
{
    if (!user_)
        return false;
    auto owed = user_->rewardOwed(config_.get());
    // The stored id no longer leads to a reward set in the configuration, so the debt is cleared
    // and not looked up again.
    if (!owed) {
        user_->SetRewardOwed(nullptr);
        return false;
    }
    // The owed set becomes a held notice in the same save that clears the
    // debt, and is paid through it: once, even when the process ends halfway.
    HeldNotice held;
    held.kind = HeldNotice::Kind::RewardSet;
    held.id = owed->id;
    // The lines are copied into the notice, so a configuration that arrives later does not change
    // what is paid.
    for (const MissionsAchReward& line : owed->rewards)
        held.lines.push_back({line.rankId_, line.rewardId_, Narrow(line.qty_)});
    user_->SetRewardOwed(nullptr);
    const int64_t serial = HoldNotice(std::move(held));
    // When there is no engine instance this does nothing and the notice stays held for a later
    // start. The method still returns true, as the debt has become a notice.
    PayNotice(serial);
    Raise(onRewardOwedAwarded);
    return true;
}

// ---------------------------------------------------------------- the mission screen's lists

void MissionsSystem::CreateRankStub(const RankStubDelegate& onCreateStub)
{
    const std::shared_ptr<Config> config = config_;
    if (!config || !config->usingRanks() || !user_ || !onCreateStub)
        return;
    const auto& ranks = *config->ranks_;
    for (size_t i = 0; i < ranks.size(); ++i) {
        const Rank& rank = *ranks[i];
        if (rank.id_ != user_->rankId_)
            continue;
        // These defaults serve the last rank, which has nothing above it: full progress and both
        // amounts 0.
        int64_t value = 0, valueToNext = 0;
        float progress = 1.0f;
        if (i + 1 < ranks.size()) {
            const Rank& next = *ranks[i + 1];
            valueToNext = SaturatingSub(next.value_, rank.value_);
            progress = 0.0f;
            auto stat = user_->stats_.find(rank.stat_);
            if (stat != user_->stats_.end()) {
                // Counted from the current rank's threshold. With ranks at 100 and 300 and a
                // statistic of 150, value is 50, valueToNext 200 and progress 0.25. The result is
                // not clamped to the range from 0 to 1.
                value = SaturatingSub(stat->second.value_, rank.value_);
                progress = valueToNext != 0 ? static_cast<float>(static_cast<double>(value) / static_cast<double>(valueToNext))
                                            : 1.0f;
            }
        }
        onCreateStub(static_cast<int>(i), Translation::Str(rank.title_), Translation::Str(rank.desc_), progress, value,
                     valueToNext);
        return;
    }
}

namespace {

std::string_view WithoutSuffix(std::string_view name)
{
    // At most one suffix is removed, and a plain name comes back unchanged. The view points into
    // the caller's string and must not outlive it.
    for (std::string_view suffix : {std::string_view(MissionsUserStat::PER_ROUND_SUFFIX),
                                    std::string_view(MissionsUserStat::FOR_DAYS_STREAK_SUFFIX),
                                    std::string_view(MissionsUserStat::FOR_DAYS_SUFFIX)})
        if (ZindleString::EndsWith(name, suffix))
            return name.substr(0, name.size() - suffix.size());
    return name;
}

} // namespace

void MissionsSystem::CreateAchievementStubs(const std::function<void(int)>& onCreateList,
                                            const AchievementStubsDelegate& onCreateStub)
{
    const std::shared_ptr<Config> config = config_;
    if (!config || !user_)
        return;
    RefreshDate();
    // Rows are gathered first because onCreateList needs their number before the first stub is
    // made, and hidden missions are known only after their conditions have been looked at.
    struct Row {
        std::string id, name, desc, image;
        float ratio = 0;
        std::vector<std::string> rewards;
        std::vector<int32_t> qtys;
    };
    std::vector<Row> rows;
    auto& stats = user_->stats_;
    // Compared without the suffix, as the list is searched for the base name of a per-round or
    // day-count statistic.
    auto shipped = [](std::string_view stat) {
        const std::string_view bare = WithoutSuffix(stat);
        return std::any_of(shippedStats.begin(), shippedStats.end(), [&](const std::string& s) { return s == bare; });
    };
    for (const auto& set : config->achSets_) {
        if (utcNow < set->starts_ || utcNow > set->ends_)
            continue;
        auto recordIt = user_->achs_.find(set->id_);
        UserAchSet* record = recordIt == user_->achs_.end() ? nullptr : &recordIt->second;
        for (const auto& mission : set->achievements_) {
            // The first condition's value fills the placeholder in the title and description; a
            // mission without conditions shows 0.
            const int32_t goal = mission->conditions_.empty() ? 0 : Narrow(mission->conditions_.front().value_());
            if (set->activeLimited() &&
                (!record || std::find(record->missions_.begin(), record->missions_.end(), mission->id_) ==
                                record->missions_.end()))
                continue;
            Row row;
            row.id = mission->id_;
            row.image = mission->image_;
            for (const AchReward& line : mission->rewards_) {
                row.rewards.push_back(line.rewardId_);
                row.qtys.push_back(Narrow(line.qty_));
            }
            // Asked before the in-progress entry, because completing a mission leaves that entry
            // in the record.
            if (record && record->completedAchs_.contains(mission->id_)) {
                row.ratio = 1.0f;
            } else if (!record || !record->inProgressAchs_.contains(mission->id_)) {
                row.ratio = 0.0f;
            } else {
                UserAch& entry = record->inProgressAchs_[mission->id_];
                bool hidden = false;
                float sum = 0.0f;
                // The ratio is an average over the conditions: 3 of 10 and 1 of 2 give (0.3 + 0.5)
                // / 2 = 0.4. A per-round condition, or a statistic without an entry, adds nothing
                // but still counts in the divisor.
                for (const Condition& c : mission->conditions_) {
                    if (!shipped(c.stat_))
                        hidden = true;
                    auto stat = stats.find(c.stat_);
                    if (IsPerRound(c.stat_) || stat == stats.end())
                        continue;
                    int64_t value = stat->second.value_;
                    if (IsPlain(c.stat_)) {
                        auto base = entry.statBases_.find(c.stat_);
                        // Listing a mission can thus write to the user's record: a missing base is
                        // fixed at the current value, the same as in Process.
                        if (base == entry.statBases_.end())
                            base = entry.statBases_.emplace(c.stat_, value).first;
                        value = SaturatingSub(value, base->second);
                    }
                    const int64_t target = c.value_();
                    switch (c.comparison_) {
                    case Comparison::Greater:
                    case Comparison::GreaterEqual:
                        sum += target != 0 ? static_cast<float>(static_cast<double>(value) / static_cast<double>(target))
                                           : (value >= 0 ? 1.0f : 0.0f);
                        break;
                    case Comparison::Less:
                    case Comparison::LessEqual: sum += value < target ? 1.0f : 0.0f; break;
                    default: sum += value == target ? 1.0f : 0.0f; break;
                    }
                }
                if (hidden)
                    continue;
                row.ratio = mission->conditions_.empty() ? 0.0f : sum / static_cast<float>(mission->conditions_.size());
            }
            row.name = GetText(mission->title_, goal);
            row.desc = GetText(mission->desc_, goal);
            rows.push_back(std::move(row));
        }
    }
    if (onCreateList)
        onCreateList(static_cast<int>(rows.size()));
    // The callbacks run after the walk is finished, so what they change in the user's record
    // cannot disturb it.
    if (onCreateStub)
        for (const Row& row : rows)
            onCreateStub(row.id, row.name, row.desc, row.ratio, row.rewards, row.qtys, row.image);
}

void MissionsSystem::CreateOtherRankStubs(const std::function<void(int)>& onCreateList,
                                          const OtherRankStubDelegate& onCreateStub)
{
    const std::shared_ptr<Config> config = config_;
    if (!config || !config->usingRanks())
        return;
    // Lists the whole ladder, the player's own rank included, and needs no user for it.
    const auto& ranks = *config->ranks_;
    if (onCreateList)
        onCreateList(static_cast<int>(ranks.size()));
    if (!onCreateStub)
        return;
    for (size_t i = 0; i < ranks.size(); ++i) {
        const Rank& rank = *ranks[i];
        onCreateStub(static_cast<int>(i), Translation::Str(rank.title_), Translation::Str(rank.desc_), rank.value_,
                     rank.rewardId_, rank.qty_);
    }
}

// ---------------------------------------------------------------- notices

std::string MissionsSystem::GetText(std::string_view text, int32_t qty)
{
    // Our own placeholder substitution: a text whose placeholders do not
    // fit is shown as translated.
    return Translation::FormatText(Translation::Str(text), {qty});
}

std::string MissionsSystem::GetText(std::string_view text)
{
    return Translation::Str(text);
}

namespace {

void Fault(std::string_view step)
{
    // The two steps of a payment that report here lie right after its two flushes: once the intent
    // is stored, and once the player data holds the reward.
    if (MissionsSystem::faultPoint)
        MissionsSystem::faultPoint(step);
}

std::vector<MissionsHeldNotice>::iterator FindHeld(MissionsUser& user, int64_t serial)
{
    // The iterator is good only until the list of notices changes, so callers look the number up
    // again after a step that may add or remove one.
    return std::find_if(user.notices_.begin(), user.notices_.end(),
                        [serial](const MissionsHeldNotice& n) { return n.serial == serial; });
}

} // namespace

MissionsSystem::Notice MissionsSystem::CreateMissionCompletion(const std::shared_ptr<const Achievement>& mission)
{
    const int32_t goal = mission->conditions_.empty() ? 0 : Narrow(mission->conditions_.front().value_());
    HeldNotice held;
    held.kind = HeldNotice::Kind::Mission;
    held.id = mission->id_;
    held.title = GetText(mission->title_, goal);
    held.desc = GetText(mission->desc_, goal);
    held.image = mission->image_;
    // The lines of all ranks are stored, because which one applies is decided at payment by the
    // rank held then.
    for (const AchReward& line : mission->rewards_)
        held.lines.push_back({line.rankId_, line.rewardId_, Narrow(line.qty_)});
    // HoldNotice numbers its own copy, so the number has to be written back here before MakeNotice
    // builds the callback from it.
    held.serial = HoldNotice(held);
    return MakeNotice(held);
}

MissionsSystem::Notice MissionsSystem::CreateRankCompletion(const std::shared_ptr<const Rank>& rank)
{
    HeldNotice held;
    held.kind = HeldNotice::Kind::Rank;
    held.id = rank->id_;
    held.title = GetText(rank->title_);
    held.desc = GetText(rank->desc_);
    held.image = rank->image_;
    held.lines.push_back({rank->id_, rank->rewardId_, Narrow(rank->qty_)});
    held.serial = HoldNotice(held);
    return MakeNotice(held);
}

MissionsSystem::Notice MissionsSystem::MakeNotice(const HeldNotice& held)
{
    const int64_t serial = held.serial;
    // The callback carries just the number and no pointer, since the stored notice may have moved
    // or gone when it runs. Called a second time, it finds nothing to pay.
    return std::make_shared<CompletionStubContainer>(held.id, held.title, held.desc, held.image,
                                                     [serial] { PayNotice(serial); });
}

int64_t MissionsSystem::HoldNotice(HeldNotice held)
{
    // 0 means "not held", and PayNotice ignores that number.
    if (!user_)
        return 0;
    held.serial = user_->nextNoticeSerial_++;
    held.paying = false;
    user_->notices_.push_back(std::move(held));
    Save();
    return user_->notices_.back().serial;
}

void MissionsSystem::PayNotice(int64_t serial)
{
    // Without the engine nobody can pay: the notice stays held.
    if (!user_ || !instance || serial == 0)
        return;
    auto it = FindHeld(*user_, serial);
    // The paying mark also stops a second call that comes in while the first is still granting.
    if (it == user_->notices_.end() || it->paying)
        return; // paid already (or being paid)
    std::vector<HeldNotice::Line> pay;
    for (const HeldNotice::Line& line : it->lines) {
        switch (it->kind) {
        case HeldNotice::Kind::Mission:
            // The reward of the rank held when the notice is shown.
            if (line.rankId == user_->rankId_)
                pay.push_back(line);
            break;
        case HeldNotice::Kind::Rank: pay.push_back(line); break;
        case HeldNotice::Kind::RewardSet:
            if (line.qty > 0 && !line.rewardId.empty())
                pay.push_back(line);
            break;
        }
    }
    // 1. The payment and how to recognise it are on disk before anything is paid.
    it->lines = std::move(pay);
    it->paying = true;
    // Asked for before the grant, because it has to describe the player data as it will look once
    // these lines have arrived.
    it->receipt = instance->ReceiptAfter(it->lines);
    // Written directly and not merely requested: the grant below must not reach the player data
    // before this mark is on disk.
    Save_();
    Persist::Flush();
    Fault("reward-marked");
    FinishPayment(serial);
}

void MissionsSystem::FinishPayment(int64_t serial)
{
    // Entered from PayNotice, and from SettleHeldNotices for a payment that an earlier process
    // marked but did not bring to the player data.
    auto it = FindHeld(*user_, serial);
    if (it == user_->notices_.end())
        return;
    // A copy, since the calls below could change the list of notices while its lines are being
    // paid.
    const std::vector<HeldNotice::Line> lines = it->lines;
    // 2. The reward goes into the player data, which is saved at once.
    for (const HeldNotice::Line& line : lines)
        instance->GrantDigitalProduct(line.rewardId, line.qty);
    instance->GrantDigitalProductFinalize();
    Persist::Flush();
    Fault("reward-paid");
    // 3. The notice is done; the next update saves the progress (and
    // finalizes once more).
    it = FindHeld(*user_, serial);
    if (it != user_->notices_.end())
        user_->notices_.erase(it);
    SessionTally::Add("mission-rewards-paid");
    needsGrantDigitalProductItemFinalize = true;
    // If the process ends before this save is written, the file still holds the notice marked as
    // paying. The next start then finds that the receipt arrived and removes it without a second
    // payment.
    Save();
}

void MissionsSystem::SettleHeldNotices()
{
    if (settled_ || !user_ || !instance || !instance->RewardsReady())
        return;
    // Set before any payment is made, so a call that comes back here during one returns at once.
    settled_ = true;
    // The numbers are copied out first because paying erases entries from the list being read.
    std::vector<int64_t> serials;
    // Only what the progress file brought: this process's own notices are
    // already on their way.
    for (const HeldNotice& n : user_->notices_)
        if (n.serial < firstLiveSerial_)
            serials.push_back(n.serial);
    for (int64_t serial : serials) {
        auto it = FindHeld(*user_, serial);
        if (it == user_->notices_.end())
            continue;
        if (it->paying) {
            // The last process began this payment: the receipt tells
            // whether the reward reached the player data.
            if (instance->ReceiptArrived(it->receipt)) {
                user_->notices_.erase(it);
                Save();
            } else {
                FinishPayment(serial);
            }
        } else if (it->kind == HeldNotice::Kind::RewardSet) {
            // A reward set has no screen to wait for, so it is paid right away. The two kinds
            // below are queued to be shown again and are paid when their notice completes.
            PayNotice(serial);
        } else if (it->kind == HeldNotice::Kind::Rank) {
            pendingRankUps.push_back(MakeNotice(*it));
        } else {
            pendingMissionCompletes.push_back(MakeNotice(*it));
        }
    }
}

void MissionsSystem::MissionComplete(const Notice& notice)
{
    onMissionComplete.Invoke(notice);
    if (roundActive()) {
        // During a round the player gets just the brief message; the full notice, and with it the
        // reward, waits for EndRound.
        pendingMissionCompletes.push_back(notice);
        onMissionCompleteToastie.Invoke(notice);
    } else if (!onMissionCompleteNotification.Empty()) {
        onMissionCompleteNotification.Invoke(notice);
    } else {
        // Without a listener the notice is kept, since its reward depends on someone completing
        // it.
        pendingMissionCompletes.push_back(notice);
    }
}

void MissionsSystem::RankUp(const Notice& notice)
{
    if (roundActive()) {
        pendingRankUps.push_back(notice);
    } else if (!onRankUpNotification.Empty()) {
        onRankUpNotification.Invoke(notice);
    } else {
        // Unlike a mission, a rank-up that nobody listens for outside a round is completed on the
        // spot, so its reward is not left waiting.
        notice->Complete();
    }
}

void MissionsSystem::DoPendingMissionCompletes()
{
    if (onMissionCompleteNotification.Empty())
        return;
    // The list is emptied before the listeners run, so a notice added by one of them lands in the
    // fresh list and does not disturb this loop. Without a listener the list is left untouched.
    std::vector<Notice> held = std::move(pendingMissionCompletes);
    pendingMissionCompletes.clear();
    for (const Notice& n : held)
        onMissionCompleteNotification.Invoke(n);
}

void MissionsSystem::DoPendingRankUps()
{
    if (onRankUpNotification.Empty())
        return;
    std::vector<Notice> held = std::move(pendingRankUps);
    pendingRankUps.clear();
    for (const Notice& n : held)
        onRankUpNotification.Invoke(n);
}

// ---------------------------------------------------------------- saving

bool MissionsSystem::Allowed()
{
    return instance && instance->_Allowed();
}

void MissionsSystem::Save()
{
    // Only a request. However many changes ask for it, Update writes the file once at the end of
    // the frame.
    bSavingRequired = true;
}

fs::path MissionsSystem::UserFilePath(std::string_view extension)
{
    return engine::AppFolders::Data() / (std::string(UserFileName) + std::string(extension));
}

std::unique_ptr<MissionsUser> MissionsSystem::NewUser()
{
    auto user = std::make_unique<User>();
    if (config_) {
        // Starting on the first rank gives the rank walk a current position; with no rank stored,
        // that walk would announce the lowest qualifying one as a rank-up too.
        if (auto first = config_->FirstRank())
            user->rankId_ = first->id_;
    }
    return user;
}

void MissionsSystem::Save_()
{
    bSavingRequired = false;
    if (!user_)
        return;
    BinaryWriter writer;
    // The record is turned into bytes in memory first, so an exception thrown while doing so
    // leaves the files on disk untouched.
    user_->Save(writer);
    Persist::SaveDataWithBackup(UserFilePath(".dat"), UserFilePath(".tmp"), UserFilePath(".old"), writer.TakeBytes(),
                                true);
}

bool MissionsSystem::LoadUser()
{
    // A copy that cannot be decrypted, ends early, or whose magic or any
    // record version is wrong counts as unreadable, so the next copy is
    // tried; a damaged file never yields an empty record that the next save
    // would rotate over the good backup.
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    auto reader = [now](std::istream& input) {
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        try {
            BinaryReader binary(bytes);
            user_ = std::make_unique<User>(User::Load(binary, now));
            return true;
        } catch (const std::exception&) {
            // Puts a usable user in place even when reading fails, while the false result sends
            // Persist on to the next copy.
            user_ = NewUser();
            return false;
        }
    };
    const bool read =
        Persist::LoadDataOrBackup(UserFilePath(".dat"), UserFilePath(".tmp"), UserFilePath(".old"), reader, true);
    // Also covers a first start, where no copy exists and the reader may not have run at all.
    if (!read)
        user_ = NewUser();
    statsCollection_ = std::make_unique<StatsCollection>(user_->stats_);
    // Taken right after loading, before this process hands out a number, so it marks the border
    // between the file's notices and its own.
    firstLiveSerial_ = user_->nextNoticeSerial_;
    settled_ = false;
    return read;
}

// ---------------------------------------------------------------- tests

void MissionsSystem::ResetForTesting()
{
    ++generation;
    config_.reset();
    nextConfig.reset();
    shippedStats.clear();
    patching = false;
    patchContentExpires = MissionsDate::Earliest();
    patchSource = {};
    // Goes before the user whose statistics it was built from.
    statsCollection_.reset();
    user_.reset();
    statMods_.clear();
    progressiveStats.clear();
    pendingMissionCompletes.clear();
    pendingRankUps.clear();
    bSavingRequired = false;
    needsGrantDigitalProductItemFinalize = false;
    utcNow = {};
    year = 0;
    day = week = month = 0;
    onMissionComplete.Clear();
    onMissionCompleteNotification.Clear();
    onMissionCompleteToastie.Clear();
    onRankUpNotification.Clear();
    onChangedMissionsConfig = nullptr;
    onProcess = nullptr;
    onRewardOwed = nullptr;
    onRewardOwedAwarded = nullptr;
    onRewardOffered = nullptr;
    onMissionsRefreshed = nullptr;
    gameTimeSource = nullptr;
    faultPoint = nullptr;
    settled_ = false;
    firstLiveSerial_ = 1;
    // Takes back the permits of actions that have not run, so the semaphore matches the queue
    // emptied below.
    while (pendingRequests.load(std::memory_order_acquire) > 0 && semRequest.try_acquire())
        pendingRequests.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard lock(mainThreadMutex);
    UpdateOnMainThreadActions = {};
}

} // namespace korvan
