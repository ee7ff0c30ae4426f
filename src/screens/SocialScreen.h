#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Ref.h"
#include "replay/BaseReplay.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
class Object;
class RawImage;
class Text;
} // namespace engine

namespace korvan {

class DownloadCache;
class DynamicDialog;
class KorvanReplay;

// The shared-replay screen of the front end (top screen Social): a replay
// link ("replay" command, the replay's id as argument) opens it; it fetches
// the replay's header, shows the run's distance, theme and rider, and offers
// to watch the replay or to race it as a ghost. Either choice downloads the
// whole file (its signature is checked before any of it is read) and starts
// the game scene in that mode. Replay files pass through the "replays"
// cache. Layout: "Loading" (with "Dialog/Text"), "Loaded/Info/..." with the
// distance, theme and rider texts, the rider's and board's pictures
// ("Costume", "Board") and the "Options/ViewReplay" and
// "Options/Challenge" buttons, "Back", and a yes/no dialog "YesNoDialog"
// (a child, or a sibling).
class SocialScreen : public UIScreen {
public:
    static constexpr const char* DEEPLINK_COMMAND = "replay";
    // Replay ids are made of these characters only, at most this long.
    static constexpr size_t MAX_REPLAY_ID_LENGTH = 64;

    engine::GameObject* loadingObj = nullptr;
    engine::GameObject* loadedObj = nullptr;
    engine::GameObject* loadingFeedbackObj = nullptr;
    engine::Ref<engine::Text> loadingFeedbackText;
    engine::Ref<engine::Text> distanceText;
    engine::Ref<engine::Text> themeText;
    engine::Ref<engine::Text> riderText;
    // The shared run's rider and board, drawn off-screen by the item
    // preview renderer ("Loaded/Info/Costume" and "Loaded/Info/Board").
    engine::Ref<engine::RawImage> costume;
    engine::Ref<engine::RawImage> board;
    std::shared_ptr<KorvanReplay> replay;
    std::optional<std::string> dataURL;
    std::optional<std::string> replay_id;
    std::shared_ptr<DynamicDialog> yesNoDialog;

    // A shared-replay screen is shown.
    static inline bool bActive = false;
    // Set by the link handler; the next frame of a shown screen runs it.
    static inline std::function<void(SocialScreen&)> onLoad;
    // The screen while it is shown (for the scripted player and tests).
    static inline SocialScreen* shown = nullptr;

    // What the screen asks of the run and the front end (the flow installs
    // them): start the game scene in the replay mode chosen, and leave a
    // run for the front end (which then opens on this screen).
    static inline std::function<void()> loadGameScene;
    static inline std::function<void()> leaveRunForHome;
    // The name of the active scene ("Home", "Level", ...).
    static inline std::function<std::string()> activeSceneName;

    // Registers the "replay" link command; once per process.
    static void RegisterDeeplinkHandlers();
    // The link handler's work: queue the fetch and bring a screen up.
    static void HandleReplayLink(const std::string& replayId);
    // A link taken while the run was being left (its own way home may have
    // chosen another screen) opens the screen once the front end shows:
    // the front-end screens run this each frame.
    static void OpenPending();
    // Letters, digits, "-" and "_", 1 to MAX_REPLAY_ID_LENGTH of them.
    static bool IsValidReplayId(std::string_view id);
    // Whether the header's theme, costume and board indices name entries
    // of the packaged data sets.
    static bool HeaderIndicesValid(const KorvanReplay& replay);
    // The process-wide "replays" cache (10 entries, persistent, plain).
    static DownloadCache& replayFilesCache();

    // Opens the share sheet with the subject and the message with the link
    // in place of {0}; nothing without a message.
    static void GenerateAndShareLink(const std::string& linkURL, const std::optional<std::string>& subject,
                                     const std::optional<std::string>& messageFormat, engine::Object* origin,
                                     const std::string& imagePath);

    void FetchReplayMetaThenShowInfo(const std::string& id);
    void DownloadFullReplay(std::function<void()> onComplete);
    void ReplayMode();
    void ChallengeMode();
    void GoBack();
    static void GoToStore();
    void ShowErrorMsg(BaseReplay::Error error);
    void SetLoading();
    void SetLoadingFeedback(const std::string& text);
    void SetLoaded();
    void ShowPreviews(bool show);
    void UpdateState();
    void Clear();

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Fail(BaseReplay::Error error);
    // Each fetch gets a number; a reply for an older one is dropped.
    int request_ = 0;
};

} // namespace korvan
