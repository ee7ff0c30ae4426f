#include "missions/MissionsSystem.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Global.h"
#include "core/Persist.h"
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
std::shared_ptr<MissionsConfig> MissionsSystem::nextConfig;
std::vector<std::string> MissionsSystem::shippedStats;
bool MissionsSystem::patching = false;
engine::UtcDateTime MissionsSystem::patchContentExpires = MissionsDate::Earliest();
RemoteTextSource MissionsSystem::patchSource;
std::unique_ptr<MissionsUser> MissionsSystem::user_;
std::unique_ptr<StatsCollection> MissionsSystem::statsCollection_;
std::deque<MissionsStatMod> MissionsSystem::statMods_;
std::map<std::string, int32_t, std::less<>> MissionsSystem::progressiveStats;
std::vector<MissionsSystem::Notice> MissionsSystem::pendingMissionCompletes;
std::vector<MissionsSystem::Notice> MissionsSystem::pendingRankUps;
bool MissionsSystem::bSavingRequired = false;
bool MissionsSystem::needsGrantDigitalProductItemFinalize = false;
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
std::counting_semaphore<MissionsSystem::MAIN_THREAD_QUEUE_LIMIT> MissionsSystem::semRequest{0};
std::atomic<int> MissionsSystem::pendingRequests{0};
std::mutex MissionsSystem::mainThreadMutex;
std::queue<std::function<void()>> MissionsSystem::UpdateOnMainThreadActions;
uint64_t MissionsSystem::generation = 0;

namespace {

constexpr const char* LOGGED_IN_STAT = "logged_in";
constexpr const char* ROUNDS_STAT = "rounds";
constexpr const char* ACHIEVEMENTS_COMPLETED_STAT = "achievements_completed";

bool IsPlain(std::string_view name)
{
    return !ZindleString::EndsWith(name, MissionsUserStat::PER_ROUND_SUFFIX) &&
           !ZindleString::EndsWith(name, MissionsUserStat::FOR_DAYS_SUFFIX) &&
           !ZindleString::EndsWith(name, MissionsUserStat::FOR_DAYS_STREAK_SUFFIX);
}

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
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

int64_t SaturatingSub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

void Raise(const MissionsSystem::Hook& hook)
{
    if (hook)
        hook();
}

} // namespace

MissionsSystem::~MissionsSystem()
{
    if (instance == this)
        instance = nullptr;
}

// ---------------------------------------------------------------- creation

void MissionsSystem::Awake()
{
    if (instance && instance != this)
        return; // one engine per process; a second component stays idle
    instance = this;
    LinkAnalytics();
    statMods_.clear();
    ReadConfiguration();
    LoadUser();
    AddStatMod(LOGGED_IN_STAT, StatOp::Add, 1);
    Process();
}

void MissionsSystem::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

std::optional<std::string> MissionsSystem::LoadResourceJson(std::string_view filename)
{
    const std::string path = Global::ResourceRoot() + "/" + std::string(filename);
    if (auto text = engine::Resources::LoadText(path))
        return text;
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
    if (failed)
        patchContentExpires = engine::Clock::UtcNow() + RemoteTextSource::RETRY_AFTER_FAILURE;
    patching = false;
}

void MissionsSystem::DownloadMissionsConfig()
{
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
    auto candidate = std::make_shared<Config>();
    if (candidate->Setup(text) &&
        Config::AcceptsReplacement(config_.get(), *candidate, platform::ApplicationInfo::Version())) {
        nextConfig = std::move(candidate);
        EndPatch(false);
        return;
    }
    EndPatch(true);
}

void MissionsSystem::PushNextConfig(std::shared_ptr<Config> config)
{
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

    // 1. At most one action handed to the main thread.
    if (pendingRequests.load(std::memory_order_acquire) > 0 && semRequest.try_acquire()) {
        pendingRequests.fetch_sub(1, std::memory_order_relaxed);
        std::function<void()> action;
        {
            std::lock_guard lock(mainThreadMutex);
            if (!UpdateOnMainThreadActions.empty()) {
                action = std::move(UpdateOnMainThreadActions.front());
                UpdateOnMainThreadActions.pop();
            }
        }
        if (action)
            action();
    }

    // 2. The poll of the run's counters, or 3. a batch, a swap or a patch.
    const float now = GameTime();
    if (roundActive() && now - lastProgressiveStatUpdate > PROGRESSIVE_STAT_INTERVAL) {
        lastProgressiveStatUpdate = now;
        if (ApplyProgressiveStats()) {
            ApplyStatMods();
            Process();
        }
    } else if (!statMods_.empty() && user_ && engine::Clock::UtcNow() - user_->lastProcessed_ >= STAT_BATCH_DELAY) {
        ApplyStatMods();
        Process();
    } else if (nextConfig) {
        config_ = std::move(nextConfig);
        nextConfig.reset();
        Raise(onChangedMissionsConfig);
        Process();
    } else if (patchExpired()) {
        DownloadMissionsConfig();
    }

    // 4. The finalize step after rewards.
    if (needsGrantDigitalProductItemFinalize) {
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
    if (roundActive())
        EndRound();
    if (instance)
        instance->_StartRound();
    user_->round_ = SaturatingAdd(user_->round_, 1);
    user_->roundActive_ = true;
}

void MissionsSystem::EndRound()
{
    if (!roundActive())
        return;
    ClearProgressiveStats();
    if (instance) {
        instance->ApplySessionStats();
        instance->_EndRound();
    }
    DoPendingMissionCompletes();
    DoPendingRankUps();
    AddStatMod(ROUNDS_STAT, StatOp::Add, 1);
    ApplyStatMods();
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
    if (!statsCollection_) {
        if (!user_)
            user_ = NewUser();
        statsCollection_ = std::make_unique<StatsCollection>(user_->stats_);
    }
    return *statsCollection_;
}

bool MissionsSystem::UpdateProgressiveStat(std::string_view stat, int32_t value)
{
    auto it = progressiveStats.find(stat);
    if (it == progressiveStats.end()) {
        // The first sighting in a round is a baseline of zero, so the whole
        // value is pushed at the next poll.
        progressiveStats.emplace(std::string(stat), 0);
        return true;
    }
    if (it->second == value)
        return false;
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

        UserStat& perRound = stats[n + MissionsUserStat::PER_ROUND_SUFFIX];
        UserStat& days = stats[n + MissionsUserStat::FOR_DAYS_SUFFIX];
        UserStat& streak = stats[n + MissionsUserStat::FOR_DAYS_STREAK_SUFFIX];

        auto it = stats.find(n);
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
                if (perRound.roundDay_ != user_->round_ || mod.op_ == StatOp::Set)
                    perRound.value_ = a;
                else
                    perRound.value_ = SaturatingAdd(perRound.value_, a);
            }
            if (days.roundDay_ != day)
                days.value_ = SaturatingAdd(days.value_, 1);
            if (streak.roundDay_ == day - 1)
                streak.value_ = SaturatingAdd(streak.value_, 1);
            else if (streak.roundDay_ < day - 1)
                streak.value_ = 1;
        }
        it->second.roundDay_ = day;
        days.roundDay_ = day;
        streak.roundDay_ = day;
        perRound.roundDay_ = user_->round_;
    }
}

// ---------------------------------------------------------------- dates

void MissionsSystem::RefreshDate()
{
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
        user_->lastProcessed_ = utcNow;
        Raise(onProcess);
        return;
    }

    const bool usingRewardSets = config->usingRewardSets();
    const int32_t remaining = usingRewardSets ? GetAssignedMissionsRemaining() : 0;
    if (usingRewardSets && remaining > 0 && GetTimeSinceAssignedMissionsLast() >= std::chrono::hours(24)) {
        CancelAllMissions();
        return;
    }

    auto& stats = user_->stats_;
    for (const auto& set : config->achSets_) {
        // Recurrence and end of the player's record.
        if (auto it = user_->achs_.find(set->id_); it != user_->achs_.end()) {
            const UserAchSet& record = it->second;
            bool drop = false;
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

        std::vector<std::string> resetList;
        auto addPerRound = [&](const Achievement& mission) {
            for (const Condition& c : mission.conditions_)
                if (IsPerRound(c.stat_))
                    resetList.push_back(c.stat_);
        };

        if (set->starts_ <= utcNow && utcNow <= set->ends_) {
            for (const auto& mission : set->achievements_) {
                auto recordIt = user_->achs_.find(set->id_);
                if (recordIt == user_->achs_.end()) {
                    UserAchSet created(utcNow);
                    if (set->recurs_ == Recurs::Daily)
                        created.dayWeekMonth_ = day;
                    else if (set->recurs_ == Recurs::Weekly)
                        created.dayWeekMonth_ = week;
                    else if (set->recurs_ == Recurs::Monthly)
                        created.dayWeekMonth_ = month;
                    recordIt = user_->achs_.emplace(set->id_, std::move(created)).first;
                }
                UserAchSet& record = recordIt->second;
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
                        progress = SaturatingSub(progress, base->second);
                    }
                    if (!passed)
                        continue; // bases are still set up
                    passed = condition.Test(progress);
                }
                if (!passed) {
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
                addPerRound(*mission);

                UserAch completed;
                completed.date_ = utcNow;
                record.completedAchs_.insert_or_assign(mission->id_, std::move(completed));
                AddStatMod(ACHIEVEMENTS_COMPLETED_STAT, StatOp::Add, 1);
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
        if (current < target) {
            const auto& reached = ranks[static_cast<size_t>(target)];
            user_->rankId_ = reached->id_;
            RankUp(CreateRankCompletion(reached));
        }
    }

    if (usingRewardSets) {
        auto offered = user_->rewardOffered(config.get());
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
        for (const std::string& id : it->second.missions_)
            if (set->FindAchievement(id) && !it->second.completedAchs_.contains(id))
                ++remaining;
    }
    return remaining;
}

engine::Ticks MissionsSystem::GetTimeSinceAssignedMissionsLast()
{
    RefreshDate();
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
        for (size_t i = record.missions_.size(); i-- > 0;) {
            const std::string id = record.missions_[i];
            if (set->FindAchievement(id)) {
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

MissionsSystem::Notice MissionsSystem::CreateMissionCompletion(const std::shared_ptr<const Achievement>& mission)
{
    const int32_t goal = mission->conditions_.empty()
                             ? 0
                             : static_cast<int32_t>(static_cast<uint32_t>(mission->conditions_.front().value_()));
    std::shared_ptr<const Achievement> held = mission;
    auto pay = [held] {
        if (!held->hasRewards() || !user_)
            return;
        // The reward of the rank held when the notice is shown.
        const std::string rank = user_->rankId_;
        for (const AchReward& line : held->rewards_)
            if (line.rankId_ == rank)
                GrantReward(line.rewardId_, static_cast<int32_t>(static_cast<uint32_t>(line.qty_)));
    };
    return std::make_shared<CompletionStubContainer>(mission->id_, GetText(mission->title_, goal),
                                                     GetText(mission->desc_, goal), mission->image_, std::move(pay));
}

MissionsSystem::Notice MissionsSystem::CreateRankCompletion(const std::shared_ptr<const Rank>& rank)
{
    std::shared_ptr<const Rank> held = rank;
    auto pay = [held] { GrantReward(held->rewardId_, static_cast<int32_t>(static_cast<uint32_t>(held->qty_))); };
    return std::make_shared<CompletionStubContainer>(rank->id_, GetText(rank->title_), GetText(rank->desc_),
                                                     rank->image_, std::move(pay));
}

void MissionsSystem::GrantReward(const std::string& product, int32_t quantity)
{
    if (!instance)
        return;
    instance->GrantDigitalProduct(product, quantity);
    // The player data (which the reward went into) is saved by the finalize
    // step, and the progress that earned the reward is saved with it, so a
    // restart can neither lose the reward nor pay it again.
    needsGrantDigitalProductItemFinalize = true;
    Save();
}

void MissionsSystem::MissionComplete(const Notice& notice)
{
    onMissionComplete.Invoke(notice);
    if (roundActive()) {
        pendingMissionCompletes.push_back(notice);
        onMissionCompleteToastie.Invoke(notice);
    } else if (!onMissionCompleteNotification.Empty()) {
        onMissionCompleteNotification.Invoke(notice);
    } else {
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
        notice->Complete();
    }
}

void MissionsSystem::DoPendingMissionCompletes()
{
    if (onMissionCompleteNotification.Empty())
        return;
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
            user_ = NewUser();
            return false;
        }
    };
    const bool read =
        Persist::LoadDataOrBackup(UserFilePath(".dat"), UserFilePath(".tmp"), UserFilePath(".old"), reader, true);
    if (!read)
        user_ = NewUser();
    statsCollection_ = std::make_unique<StatsCollection>(user_->stats_);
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
    while (pendingRequests.load(std::memory_order_acquire) > 0 && semRequest.try_acquire())
        pendingRequests.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard lock(mainThreadMutex);
    UpdateOnMainThreadActions = {};
}

} // namespace korvan
