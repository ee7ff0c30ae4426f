#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/Component.h"
#include "engine/base/Event.h"
#include "missions/CompletionStubContainer.h"
#include "missions/MissionsCalendar.h"
#include "missions/MissionsConfig.h"
#include "missions/MissionsHeldNotice.h"
#include "missions/MissionsStatMod.h"
#include "missions/MissionsUser.h"
#include "missions/StatsCollection.h"
#include "ui/RemoteTextSource.h"

namespace korvan {

// The mission engine: one component on the persistent global object whose
// state is static, so that any code reaches it without a reference.
//
// It keeps the player's named statistics (64-bit counters), queues changes
// to them and applies them in batches, deriving for every plain name a
// "_per_round" (amount within the round of its last change), a "_days"
// (distinct days with a change) and a "_day_streak" (consecutive days)
// statistic. A round is one played run; during a round the run's counters
// are polled every 2.5 s of game time. After every batch, mission
// processing tests the sets of the configuration in force against the
// statistics, completes missions, raises the rank and raises the notices.
// The configuration ships as "missions.json" and may be replaced by a
// downloaded patch, swapped in by the per-frame update; progress lives in
// the encrypted file "user-missions" (.dat, .tmp, .old).
//
// The game derives KorvanMissions, which pays the rewards and feeds the run
// counters; nothing creates a plain MissionsSystem in the game.
//
// Clocks: dates come from engine::Clock (pin it in tests); game time for
// the poll interval from gameTimeSource, engine::Time::GameTime when unset.
// Main thread only, except QueueOnMainThread.
class MissionsSystem : public engine::Component {
public:
    using Config = MissionsConfig;
    using Rank = MissionsRank;
    using Reward = MissionsReward;
    using RewardSet = MissionsRewardSet;
    using AchievementSet = MissionsAchievementSet;
    using Achievement = MissionsAchievement;
    using Condition = MissionsCondition;
    using AchReward = MissionsAchReward;
    using Recurs = MissionsRecurs;
    using Comparison = MissionsComparison;
    using User = MissionsUser;
    using UserStat = MissionsUserStat;
    using UserAchSet = MissionsUserAchSet;
    using UserAch = MissionsUserAch;
    using StatMod = MissionsStatMod;
    using StatOp = MissionsStatOp;
    using CompletionStubContainer = korvan::CompletionStubContainer;
    using Notice = std::shared_ptr<CompletionStubContainer>;
    using HeldNotice = MissionsHeldNotice;
    using Hook = std::function<void()>;
    // The mission screen's feeds.
    using RankStubDelegate = std::function<void(int index, const std::string& name, const std::string& description,
                                                float progress, int64_t value, int64_t valueToNext)>;
    using AchievementStubsDelegate =
        std::function<void(const std::string& id, const std::string& name, const std::string& desc, float ratio,
                           const std::vector<std::string>& rewards, const std::vector<int32_t>& qtys,
                           const std::string& image)>;
    using OtherRankStubDelegate = std::function<void(int rank, const std::string& name, const std::string& description,
                                                     int64_t value, const std::string& reward, int64_t rewardQty)>;

    static constexpr const char* MissionsFilename = "missions.json";
    static constexpr const char* UserFileName = "user-missions";
    // Game seconds between two polls of the run's counters in a round.
    static constexpr float PROGRESSIVE_STAT_INTERVAL = 2.5f;
    // Outside polls, queued changes wait this long after the last processing.
    static constexpr std::chrono::seconds STAT_BATCH_DELAY{4};
    // Most actions waiting for the main thread.
    static constexpr int MAIN_THREAD_QUEUE_LIMIT = 32;

    MissionsSystem() = default;
    ~MissionsSystem() override;

    // ---- static state ----
    static MissionsSystem* instance;
    static std::shared_ptr<Config> config_;
    static std::shared_ptr<Config> nextConfig;
    static std::vector<std::string> shippedStats;
    static bool patching;
    static engine::UtcDateTime patchContentExpires;
    // Where the configuration patch comes from (installed by the online
    // services: the master configuration's missions address and the
    // "missions" download cache).
    static RemoteTextSource patchSource;
    static std::unique_ptr<User> user_;
    static std::unique_ptr<StatsCollection> statsCollection_;
    static std::deque<StatMod> statMods_;
    static std::map<std::string, int32_t, std::less<>> progressiveStats;
    static std::vector<Notice> pendingMissionCompletes;
    static std::vector<Notice> pendingRankUps;
    static bool bSavingRequired;
    static bool needsGrantDigitalProductItemFinalize;
    static engine::UtcDateTime utcNow;
    static int32_t year;
    static int64_t day;
    static int64_t week;
    static int64_t month;

    // Notices (several listeners each).
    static engine::Event<Notice> onMissionComplete;
    static engine::Event<Notice> onMissionCompleteNotification;
    static engine::Event<Notice> onMissionCompleteToastie;
    static engine::Event<Notice> onRankUpNotification;
    // Single hooks, raised when set.
    static Hook onChangedMissionsConfig;
    static Hook onProcess;
    static Hook onRewardOwed;
    static Hook onRewardOwedAwarded;
    static Hook onRewardOffered;
    static Hook onMissionsRefreshed;

    // Called between the steps of a reward payment with the step's name
    // ("reward-marked": the payment is noted in the progress file;
    // "reward-paid": the reward is in the player data and saved). Tests end
    // the process there.
    static std::function<void(std::string_view step)> faultPoint;

    // Game time in seconds for the poll interval; engine::Time::GameTime when unset.
    static std::function<float()> gameTimeSource;

    // Game time of the last poll.
    float lastProgressiveStatUpdate = 0;

    // ---- component hooks ----
    // Creation: reads the configuration and the progress file, counts the
    // login and processes once.
    void Awake() override;
    // The per-frame step: a main-thread action, the poll or a batch, the
    // configuration swap or patch, the finalize step and the save.
    void Update() override;
    void OnDestroy() override;

    // ---- virtual operations ----
    virtual bool _Allowed() { return true; }
    virtual bool ApplySessionStats() { return false; }
    virtual void GrantDigitalProduct(const std::string& product, int32_t quantity)
    {
        (void)product;
        (void)quantity;
    }
    virtual void GrantDigitalProductFinalize() {}
    // Whether the rewards' receiver (the player data) is loaded, so that a
    // payment cut short by the end of the last process can be settled.
    virtual bool RewardsReady() { return true; }
    // What the receiver will hold once these lines are paid, and whether it
    // holds that now. A receiver that keeps no counters gives an untracked
    // receipt, which counts as arrived (a reward is never paid twice).
    virtual HeldNotice::Receipt ReceiptAfter(const std::vector<HeldNotice::Line>& lines)
    {
        (void)lines;
        return {};
    }
    virtual bool ReceiptArrived(const HeldNotice::Receipt& receipt) { return !receipt.tracked; }
    virtual void LinkAnalytics() {}
    virtual bool ApplyProgressiveStats() { return false; }
    virtual void _StartRound() {}
    virtual void _EndRound() {}

    // ---- rounds ----
    static void StartRound();
    static void EndRound();
    static void CancelRound();
    static bool roundActive();

    // ---- statistics ----
    static void AddStatMod(std::string_view stat, StatOp op, int64_t amount);
    static void IncrementStat(std::string_view name, int32_t value);
    static void SetStat(std::string_view name, int32_t value);
    static StatsCollection& Stats();
    static bool UpdateProgressiveStat(std::string_view stat, int32_t value);
    static void ClearProgressiveStats();
    static void ApplyStatMods();

    // ---- processing ----
    static void RefreshDate();
    static void Process();

    // ---- saving ----
    // Asks for a write at the end of the next update (any number of calls, one write).
    static void Save();
    // Writes the progress file now (the write itself runs on the file layer's thread).
    static void Save_();
    static std::filesystem::path UserFilePath(std::string_view extension);
    // Reads the progress file into user_ (a new record at the first rank when no copy reads).
    static bool LoadUser();
    // A new record at the configuration's first rank.
    static std::unique_ptr<User> NewUser();

    static bool Allowed();
    static bool Available() { return true; }

    // ---- configuration ----
    static std::optional<std::string> LoadResourceJson(std::string_view filename);
    static void DownloadMissionsConfig();
    static bool patchExpired();
    static void PushNextConfig(std::shared_ptr<Config> config);

    // ---- notices ----
    static Notice CreateMissionCompletion(const std::shared_ptr<const Achievement>& mission);
    static Notice CreateRankCompletion(const std::shared_ptr<const Rank>& rank);
    static std::string GetText(std::string_view text, int32_t qty);
    static std::string GetText(std::string_view text);
    static void MissionComplete(const Notice& notice);
    static void RankUp(const Notice& notice);
    static void DoPendingMissionCompletes();
    static void DoPendingRankUps();
    // The notice of a held record: its texts and the action that pays it.
    static Notice MakeNotice(const HeldNotice& held);
    // Notes a notice as held in the progress file (a serial is given to it)
    // and returns its serial.
    static int64_t HoldNotice(HeldNotice held);
    // Pays a held notice's reward, once: the payment is noted in the
    // progress file first, then paid and the player data saved, then the
    // notice is dropped. A serial that is not held (already paid) pays
    // nothing.
    static void PayNotice(int64_t serial);
    // At the start of a process: payments that the last one began are
    // finished or dropped by their receipt, and held notices wait again for
    // the overlay (missions and ranks) or are paid (reward sets).
    static void SettleHeldNotices();

    // ---- assignment and reward sets ----
    // The daily refresh of the sets with a limited number of active missions.
    static void RefreshActiveMissions(bool shouldAssignNewMissions);
    static int32_t GetAssignedMissionsRemaining();
    static bool AreAssignedMissionsCompleted();
    static bool HasHadMissionsAssignedBefore();
    static engine::Ticks GetTimeSinceAssignedMissionsLast();
    // Negative once the refresh is due; zero when never assigned.
    static engine::Ticks GetTimeTillAssignedMissionsRefresh();
    static void CancelMission(std::string_view name);
    static void CancelAllMissions();
    static void SetOfferedReward(std::string_view id);
    static bool RewardOffered();
    static bool RewardOwed();
    static void GetOfferedRewards(const std::function<void(const std::string&, int32_t)>& each);
    static void GetOwedRewards(const std::function<void(const std::string&, int32_t)>& each);
    static void MoveOfferedRewardToOwedReward();
    // Pays the owed set once (through a held notice); false when none is owed.
    static bool AwardOwedReward();

    // ---- the mission screen's lists ----
    static void CreateRankStub(const RankStubDelegate& onCreateStub);
    static void CreateAchievementStubs(const std::function<void(int)>& onCreateList,
                                       const AchievementStubsDelegate& onCreateStub);
    static void CreateOtherRankStubs(const std::function<void(int)>& onCreateList,
                                     const OtherRankStubDelegate& onCreateStub);

    // ---- hand-off to the main thread ----
    // Queues an action that a later update runs (one per frame); false when
    // 32 are already waiting. Any thread.
    static bool QueueOnMainThread(std::function<void()> action);

    // Back to the state before creation (tests); patch replies still under
    // way are ignored.
    static void ResetForTesting();

private:
    static void ReadConfiguration();
    // The player's record of `set`, made (dated to the current day, week or
    // month of its recurrence) when there is none yet.
    static UserAchSet& RecordFor(const MissionsAchievementSet& set);
    static void FinishPayment(int64_t serial);
    static void OnMissionsPatchText(const std::string& address, const std::string& text);
    static void EndPatch(bool failed);
    static float GameTime();

    static std::counting_semaphore<MAIN_THREAD_QUEUE_LIMIT> semRequest;
    // Releases of semRequest not yet taken. The frame and the reset look here
    // first: trying the semaphore itself spins the thread before it gives up.
    static std::atomic<int> pendingRequests;
    static std::mutex mainThreadMutex;
    static std::queue<std::function<void()>> UpdateOnMainThreadActions;
    static uint64_t generation;
    static bool settled_;
    // Notices from this serial on were raised by this process.
    static int64_t firstLiveSerial_;
};

} // namespace korvan
