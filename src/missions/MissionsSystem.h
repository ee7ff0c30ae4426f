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
    using Hook = std::function<void()>;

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
    // Pays a reward through the engine's GrantDigitalProduct, then asks for
    // the finalize step and a progress save, so that the reward and the
    // progress that earned it reach the disk together.
    static void GrantReward(const std::string& product, int32_t quantity);

    // ---- assignment (as processing reaches it) ----
    static int32_t GetAssignedMissionsRemaining();
    static engine::Ticks GetTimeSinceAssignedMissionsLast();
    static void CancelAllMissions();

    // ---- hand-off to the main thread ----
    // Queues an action that a later update runs (one per frame); false when
    // 32 are already waiting. Any thread.
    static bool QueueOnMainThread(std::function<void()> action);

    // Back to the state before creation (tests); patch replies still under
    // way are ignored.
    static void ResetForTesting();

private:
    static void ReadConfiguration();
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
};

} // namespace korvan
