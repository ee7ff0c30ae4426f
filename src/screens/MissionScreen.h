#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
} // namespace engine

namespace korvan {

class MissionStub;
class PopupDialog;

// The list of the player's missions and ranks: the header shows the rank
// with its bar toward the next one, its badge and the bonus on offer for
// finishing the assigned missions; the body has one row per mission on
// offer; a popup lists every rank with its distance goal. The rows are
// made from inactive templates at every show and destroyed at every hide.
// An owed bonus is paid when the screen shows.
//
// Layout: "Header" ("Back", "RankInfo" with "ProgressBar/Color/Fill",
// "Title" and "Badge", "ViewRanks", "Offer"), "Items/Viewport/Content/Item"
// (the row template, with a MissionStub), and a PopupDialog below the
// screen whose "Dialog/Items/Viewport/Content" holds the rank row "Stub"
// and whose "Dialog/Close" closes it.
class MissionScreen : public UIScreen {
public:
    static constexpr const char* MISSION_ICON_PATH = "Common/MissionIcons";
    static constexpr const char* RANK_ICON_PATH = "Common/RankIcons";

    struct RankInfo {
        engine::Ref<engine::Image> fillImg;
        engine::Ref<engine::Text> infoTxt;
        engine::Ref<engine::Text> rankTxt;
        engine::Ref<engine::Image> rankIcon;
    };
    struct RankStub {
        engine::Ref<engine::Text> nameTxt;
        engine::Ref<engine::Text> goalTxt;
        engine::Ref<engine::Text> rewardTxt;
        engine::Ref<engine::Image> badgeImg;
        engine::GameObject* earned = nullptr;
        engine::GameObject* object = nullptr;
    };

    static MissionScreen* instance;

    // Badge pictures by rank index; when empty, the ranks' own images.
    std::vector<std::string> rankIcons;
    std::vector<MissionStub*> missions;
    engine::Transform* missionsContentRoot = nullptr;
    engine::Transform* missionStubTemplate = nullptr;
    int missionIndex = 0;
    RankInfo rankInfo;
    std::vector<RankStub> ranks;
    engine::Ref<PopupDialog> rankInfoPopup;
    engine::Transform* rankInfoContentRoot = nullptr;
    engine::Transform* rankInfoStubTemplate = nullptr;
    int rankIndex = 0;
    int playerRank = 0;
    engine::Ref<engine::Text> offerTxt;
    std::function<void()> onExit;

    void Show(std::function<void()> onExitAction);
    // Keeps the exit action of a screen opened by its manager.
    void SetExit(std::function<void()> onExitAction) { onExit = std::move(onExitAction); }
    void Back();
    void FillScreen();
    void FillPlayerRank(int index, const std::string& name, const std::string& description, float progress,
                        int64_t value, int64_t valueToNext);
    void AllocateMissionList(int qty);
    void FillMissionStub(const std::string& id, const std::string& name, const std::string& description, float ratio,
                         const std::vector<std::string>& rewards, const std::vector<int32_t>& qtys,
                         const std::string& icon);
    void AllocateRankList(int qty);
    void FillRankStub(int rank, const std::string& name, const std::string& desc, int64_t distGoal,
                      const std::string& reward, int64_t rewardQty);
    void DestroyMissions();
    void DestroyRanks();

    void Awake() override;
    void Enabled() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::string RankBadge(int index) const;
    void FillOffer();
};

} // namespace korvan
