#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "missions/MissionsSystem.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace korvan {

class PopupDialog;

// The overlay after a run that presents the missions completed and the
// ranks reached, one popup at a time, the latest first, and pays each
// reward as its popup closes (coins fly to the counter). The game-over
// screen shows it just before the mission round ends, so the round's held
// notices reach it; when nothing is left to show it hides itself and runs
// the caller's action.
//
// Layout: the children "MissionCompletePopup" and "RankUpPopup", each a
// PopupDialog with "Dialog/Description" (text), "Dialog/Icon" (image) and
// a button "Dialog/OK" that closes it.
class MissionUpdatesScreen : public engine::Component {
public:
    static constexpr const char* MISSION_ICON_PATH = "Common/MissionIcons";
    static constexpr const char* RANK_ICON_PATH = "Common/RankIcons";

    struct MissionSystemPopup {
        engine::Ref<engine::Text> descriptionTxt;
        engine::Ref<engine::Image> iconImg;
        engine::Ref<PopupDialog> dialog;
        bool active() const;
    };
    struct MissionNotificationStub {
        std::string description;
        std::string iconPath;
        bool isRankUp = false;
        std::function<void()> onReward;
        // The notice itself, handed back to the engine when the overlay goes
        // away before showing it.
        MissionsSystem::Notice notice;
        // The packaged picture at iconPath; empty when the name is not a
        // plain file name of the icon folder or no such picture is packaged.
        std::string icon() const;
    };

    static MissionUpdatesScreen* instance;

    MissionSystemPopup missionUpdatePopup;
    MissionSystemPopup rankUpdatePopup;
    // Last in, first shown; kept across shows.
    std::vector<MissionNotificationStub> missionUpdates;
    std::function<void()> onComplete;

    void Show(std::function<void()> onCompleteAction);
    void MissionCompleted(const MissionsSystem::Notice& mission);
    void RankUp(const MissionsSystem::Notice& rankup);
    void MissionCoinsAwarded(int quantity);
    void MissionKeysAwarded(int quantity) { (void)quantity; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    MissionNotificationStub MakeStub(const MissionsSystem::Notice& notice, bool isRankUp) const;
    void ShowStub(MissionSystemPopup& popup, MissionNotificationStub stub);
    engine::EventToken missionToken_ = 0;
    engine::EventToken rankToken_ = 0;
    engine::EventToken coinsToken_ = 0;
    bool subscribed_ = false;
};

} // namespace korvan
