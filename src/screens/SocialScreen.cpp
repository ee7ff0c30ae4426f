/*
 * Shows a replay shared by link and starts it as a viewing or a challenge. A link is stored in
 * onLoad, the front end is steered to this screen, and Update runs the stored action on the live
 * instance. That fetches only the replay's header, checks it against the game's data sets and
 * fills in the info page; the full file is downloaded when the player picks a mode. Each fetch
 * takes a new request_ number, and answers carrying an older one are dropped. Failures end in
 * ShowErrorMsg, whose dialog leads back or to the store.
 */
#include "screens/SocialScreen.h"
#include "screens/LayoutLookup.h"

#include <array>
#include <cctype>
#include <cmath>

#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/base/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "online/Analytics.h"
#include "online/CloudConfig.h"
#include "online/DeepLinks.h"
#include "online/DownloadCache.h"
#include "replay/KorvanReplay.h"
#include "replay/KorvanReplayManager.h"
#include "screens/ItemPreviewImage.h"
#include "screens/ScreenServices.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/ItemPreviewSystem.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"
#include "ui/DynamicDialog.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
constexpr auto& Node = LayoutLookup::Node;
constexpr auto& TextAt = LayoutLookup::TextAt;
constexpr auto& Wire = LayoutLookup::Wire;


const bool SocialScreenRegistered = (engine::ComponentRegistry::Register<SocialScreen>("SocialScreen"), true);

// A function-local static is constructed at the first call, so the slot does not depend on
// initialisation order between source files. It stays empty until replayFilesCache fills it.
std::unique_ptr<DownloadCache>& CacheSlot()
{
    static std::unique_ptr<DownloadCache> cache;
    return cache;
}

// A set that is not loaded counts as 0 entries, so each index compared with it is out of range and
// the header is refused.
template <typename Set>
size_t CountOf(const Set* set)
{
    return set ? set->values().size() : 0;
}

// Falls back to the ID when an item has no label, and to an empty string when the set is absent or
// the index is past its end.
template <typename Set>
std::string LabelAt(const Set* set, size_t index)
{
    if (!set || index >= set->values().size())
        return {};
    const auto& item = set->values()[index];
    return item.label.empty() ? item.ID : item.label;
}

} // namespace

DownloadCache& SocialScreen::replayFilesCache()
{
    auto& cache = CacheSlot();
    if (!cache)
        cache = DownloadCache::CreateNamed(DownloadCache::REPLAYS);
    return *cache;
}

// Accepts 1 to MAX_REPLAY_ID_LENGTH characters: "ab-3_X" passes, while "a/b" and "a.b" fail at
// their second character, so an id cannot contain a path separator or a file extension.
bool SocialScreen::IsValidReplayId(std::string_view id)
{
    if (id.empty() || id.size() > MAX_REPLAY_ID_LENGTH)
        return false;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 0x7f.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// Tells whether everything the header refers to exists in this game's data sets. Indices count
// from 0, so with 12 costumes 11 passes and 12 fails. UpdateState and the previews rely on this
// having returned true.
bool SocialScreen::HeaderIndicesValid(const KorvanReplay& r)
{
    const ThemeInfoSet* themes = ThemeInfoSet::instance();
    if (!themes || r.themeIndex >= themes->Count())
        return false;
    const size_t costumes = CountOf(CostumeDataSet::instance());
    for (uint8_t part : r.costumePartsIndex)
        if (part >= costumes)
            return false;
    // A special board replaces the deck, truck and graphic, so their three indices are not looked
    // at in that case.
    if (r.usingSpecialBoard)
        return r.specialBoardsIndex < CountOf(SpecialBoardSet::instance());
    return r.boardPartsIndex[0] < CountOf(DeckDataSet::instance()) &&
           r.boardPartsIndex[1] < CountOf(TruckDataSet::instance()) &&
           r.boardPartsIndex[2] < CountOf(GraphicDataSet::instance());
}

// The path part of the link is taken as the replay id; query arguments are ignored.
void SocialScreen::RegisterDeeplinkHandlers()
{
    DeepLinks::RegisterDeeplinkHandler(DEEPLINK_COMMAND,
                                       [](const std::string& path, const std::optional<DeepLinks::QueryArguments>&) {
                                           HandleReplayLink(path);
                                       });
}

void SocialScreen::HandleReplayLink(const std::string& replayId)
{
    // The id names a file of the cache and goes into the fetch address:
    // it is checked here, before anything is asked of the server.
    const bool valid = IsValidReplayId(replayId);
    if (!valid) {
        std::string shown;
        // Only the first 80 bytes are logged, and bytes outside printable ASCII become '?', so an
        // id with a line break cannot split the log entry: "ab", newline, "cd" is written as
        // ab?cd.
        for (char c : replayId.substr(0, 80))
            shown += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c;
        engine::Log::Warning("shared replay: refused the replay id \"" + shown +
                             "\" (letters, digits, '-' and '_' only, at most 64)");
    }
    // The action is stored, not run, because the screen may not exist yet; it receives the
    // instance whose Update picks it up. A refused id is stored too, so the player still gets the
    // error dialog. A second link replaces one that is still waiting.
    onLoad = [replayId, valid](SocialScreen& screen) {
        if (valid)
            screen.FetchReplayMetaThenShowInfo(replayId);
        else
            screen.ShowErrorMsg(BaseReplay::Error::Unknown);
    };
    // An active screen takes the action in its next Update, with no navigation needed.
    if (bActive)
        return;
    const std::string scene = activeSceneName ? activeSceneName() : std::string();
    if (scene == "Level") {
        // The opening tree is set before the run is left, so that it is already in place when the
        // home scene starts. In a scene other than Level or Home the action just waits in onLoad.
        ScreenManagerMain::SetOpeningTree({static_cast<int>(ScreenManagerMain::Screen::Social)});
        if (leaveRunForHome)
            leaveRunForHome();
    } else if (scene == "Home") {
        if (ScreenManagerMain* main = ScreenManagerMain::instance)
            main->Open(ScreenManagerMain::Screen::Social, -1);
    }
}

// Opens the screen for a link that HandleReplayLink could only store. It does nothing unless an
// action is waiting, the screen is inactive and the active scene is Home.
void SocialScreen::OpenPending()
{
    if (!onLoad || bActive)
        return;
    if (activeSceneName && activeSceneName() == "Home")
        if (ScreenManagerMain* main = ScreenManagerMain::instance)
            main->Open(ScreenManagerMain::Screen::Social, -1);
}

void SocialScreen::Awake()
{
    engine::Transform* root = transform();
    loadingObj = Node(root, "Loading");
    loadedObj = Node(root, "Loaded");
    loadingFeedbackObj = Node(root, "Loading/Dialog/Text");
    loadingFeedbackText = TextAt(root, "Loading/Dialog/Text");
    distanceText = TextAt(root, "Loaded/Info/Distance/Text");
    themeText = TextAt(root, "Loaded/Info/Theme/Text");
    riderText = TextAt(root, "Loaded/Info/Rider/Text");
    if (engine::GameObject* node = Node(root, "Loaded/Info/Costume"))
        costume = node->GetComponent<engine::RawImage>();
    if (engine::GameObject* node = Node(root, "Loaded/Info/Board"))
        board = node->GetComponent<engine::RawImage>();
    Wire(root, "Back", [this] { GoBack(); });
    Wire(root, "Loaded/Info/Options/ViewReplay", [this] { ReplayMode(); });
    Wire(root, "Loaded/Info/Options/Challenge", [this] { ChallengeMode(); });
    // The dialog may be a child of this screen or of its parent; the screen's own one is
    // preferred. With neither, yesNoDialog stays empty and errors are only logged.
    engine::Transform* dialog = root->Find("YesNoDialog");
    if (!dialog && root->parent())
        dialog = root->parent()->Find("YesNoDialog");
    if (dialog)
        yesNoDialog = std::make_shared<DynamicDialog>(dialog);
    // Called for its side effect: the cache is created now instead of at the first fetch.
    replayFilesCache();
}

void SocialScreen::Enabled()
{
    // Shared state that HandleReplayLink and OpenPending read to decide whether the screen still
    // has to be opened.
    bActive = true;
    shown = this;
    if (!onLoad) {
        // Opened without a link: nothing to show but the way back.
        if (loadedObj)
            loadedObj->SetActive(false);
        if (loadingObj)
            loadingObj->SetActive(false);
    }
}

void SocialScreen::OnDisable()
{
    bActive = false;
    if (shown == this)
        shown = nullptr;
    Clear();
    // Answers still on their way no longer match: a fetch started as request 4 finds request_ at 5
    // and returns without touching the hidden screen.
    ++request_;
    // The pictures stay; the models drawn for them go.
    if (ItemPreviewSystem::instance)
        ItemPreviewSystem::instance->ReleaseAll();
    UIScreen::OnDisable();
}

void SocialScreen::OnDestroy()
{
    // Only the instance still recorded as shown resets the shared state, so destroying an old one
    // does not mark its successor inactive.
    if (shown == this) {
        shown = nullptr;
        bActive = false;
    }
}

void SocialScreen::Clear()
{
    dataURL.reset();
    replay_id.reset();
    replay.reset();
}

void SocialScreen::Update()
{
    if (onLoad) {
        // Moved out and cleared before the call, so the action runs once and a link stored while
        // it runs is kept for the next frame.
        auto action = std::move(onLoad);
        onLoad = nullptr;
        action(*this);
    }
    DeepLinks::DoDeepPendingDeeplinks();
    // While the dialog is open, BACK is not handled here, so it does not leave the page
    // underneath.
    if (Gamepad::GetButtonDown(Gamepad::BACK) && !(yesNoDialog && yesNoDialog->active()))
        GoBack();
}

void SocialScreen::SetLoading()
{
    if (loadedObj)
        loadedObj->SetActive(false);
    if (loadingObj)
        loadingObj->SetActive(true);
    // The feedback line starts hidden and SetLoadingFeedback turns it on with its text, so callers
    // use SetLoading first; the other order would hide the message.
    if (loadingFeedbackObj)
        loadingFeedbackObj->SetActive(false);
    ShowPreviews(false);
}

void SocialScreen::ShowPreviews(bool show)
{
    for (engine::RawImage* preview : {costume.Get(), board.Get()})
        if (preview)
            preview->gameObject()->SetActive(show);
}

void SocialScreen::SetLoadingFeedback(const std::string& text)
{
    if (loadingFeedbackObj)
        loadingFeedbackObj->SetActive(true);
    if (loadingFeedbackText)
        loadingFeedbackText->SetText(text);
}

void SocialScreen::SetLoaded()
{
    if (loadedObj)
        loadedObj->SetActive(true);
    if (loadingObj)
        loadingObj->SetActive(false);
    ShowPreviews(true);
}

void SocialScreen::Fail(BaseReplay::Error error)
{
    // The dialog comes first, then the replay data is dropped. With replay empty, GoBack sends no
    // analytics event, and with dataURL empty a later download fails at once.
    ShowErrorMsg(error);
    Clear();
    EnableInteraction(true);
}

void SocialScreen::FetchReplayMetaThenShowInfo(const std::string& id)
{
    // Checked again because this method can be called without HandleReplayLink, and the id becomes
    // the cache name below.
    if (!IsValidReplayId(id)) {
        engine::Log::Warning("shared replay: refused a replay id that is not a plain name");
        Fail(BaseReplay::Error::Unknown);
        return;
    }
    EnableInteraction(false);
    SetLoading();
    SetLoadingFeedback(Translation::Get("onlinereplays.gettingmeta"));
    replay_id = id;
    replay.reset();
    // Taking a new number makes any earlier fetch outdated. Both callbacks below compare with it,
    // and hold a Ref instead of this because the screen may be destroyed before they run.
    const int request = ++request_;
    engine::Ref<SocialScreen> self(this);
    CloudConfig::GetReplayFetchUri(id, [self, request, id](std::optional<std::string> address) {
        SocialScreen* screen = self.Get();
        if (!screen || screen->request_ != request)
            return;
        // Kept for DownloadFullReplay, which fetches from the same address without asking for it
        // again.
        screen->dataURL = address;
        if (!address || address->empty()) {
            engine::Log::Warning("shared replay: no replay fetch address (no configuration or template)");
            screen->Fail(BaseReplay::Error::Unknown);
            return;
        }
        // Asks for the header bytes alone, given as first and last position: a header of 200 bytes
        // would be 0 to 199.
        replayFilesCache().FetchBytes(std::optional<std::string_view>(id), *address, 0,
                                      KorvanReplay::GetHeaderLength() - 1,
                                      [self, request](std::optional<std::vector<uint8_t>> bytes) {
                                          SocialScreen* s = self.Get();
                                          if (!s || s->request_ != request)
                                              return;
                                          BaseReplay::Error error = BaseReplay::Error::Unknown;
                                          if (bytes) {
                                              auto header = std::make_shared<KorvanReplay>();
                                              // The true flag loads the bytes as a header only;
                                              // the full download passes false.
                                              if (header->LoadDataFromMemory(*bytes, true)) {
                                                  s->replay = header;
                                                  const ThemeInfoSet* themes = ThemeInfoSet::instance();
                                                  // The index is tested before the lookup, and
                                                  // dynamic_cast gives null for a theme of another
                                                  // type, so theme is null in both cases.
                                                  const auto* theme =
                                                      themes && header->themeIndex < themes->Count()
                                                          ? dynamic_cast<const KorvanThemeInfo*>(
                                                                themes->data[header->themeIndex].get())
                                                          : nullptr;
                                                  // Checked ahead of the theme's state, so
                                                  // OlderVersion is left for a theme that exists here
                                                  // but is inactive or of another type.
                                                  if (!HeaderIndicesValid(*header)) {
                                                      engine::Log::Warning(
                                                          "shared replay: the header names a theme, costume or board "
                                                          "this game does not have");
                                                      error = BaseReplay::Error::Unknown;
                                                  } else if (theme && theme->active) {
                                                      s->SetLoaded();
                                                      s->UpdateState();
                                                      s->EnableInteraction(true);
                                                      return;
                                                  } else {
                                                      error = BaseReplay::Error::OlderVersion;
                                                  }
                                              } else {
                                                  error = header->GetError();
                                              }
                                          }
                                          // Reached by each failure above, since the success path
                                          // has returned. Fail also clears the header that was
                                          // stored before its checks.
                                          s->Fail(error);
                                      });
    });
}

void SocialScreen::UpdateState()
{
    if (!replay)
        return;
    // Rounded to the nearest whole metre: 123.6 is shown as "124m".
    if (distanceText)
        distanceText->SetText(std::to_string(std::lround(replay->distance)) + "m");
    const ThemeInfoSet* themes = ThemeInfoSet::instance();
    if (themeText && themes && replay->themeIndex < themes->Count()) {
        const auto* theme = dynamic_cast<const KorvanThemeInfo*>(themes->data[replay->themeIndex].get());
        themeText->SetText(theme ? Translation::Str(theme->themeUIname) : std::string());
    }
    if (riderText) {
        // The rider as the shared run had it: the costume of the torso and
        // the board.
        std::string board = replay->usingSpecialBoard
                                ? LabelAt(SpecialBoardSet::instance(), replay->specialBoardsIndex)
                                : LabelAt(DeckDataSet::instance(), replay->boardPartsIndex[0]);
        riderText->SetText(LabelAt(CostumeDataSet::instance(), replay->costumePartsIndex[1]) + " / " + board);
    }
    // The indices were checked against the data sets when the header came.
    if (costume) {
        // The preview takes 32-bit indices, so the header's bytes are widened one by one.
        std::array<int32_t, 4> parts{};
        for (size_t part = 0; part < parts.size(); ++part)
            parts[part] = replay->costumePartsIndex[part];
        ItemPreviewImage::ShowCostume(costume.Get(), parts);
    }
    if (board) {
        // The last argument selects a special board. For one, the three part indices are passed as
        // 0; for a board built from parts it is -1.
        if (replay->usingSpecialBoard)
            ItemPreviewImage::ShowBoard(board.Get(), 0, 0, 0, replay->specialBoardsIndex);
        else
            ItemPreviewImage::ShowBoard(board.Get(), replay->boardPartsIndex[0], replay->boardPartsIndex[1],
                                        replay->boardPartsIndex[2], -1);
    }
}

// Replaces the header-only replay with the full one and calls onComplete only if the file loads
// and passes its checks. It needs the address and id left by FetchReplayMetaThenShowInfo, so it
// fails once Clear has run.
void SocialScreen::DownloadFullReplay(std::function<void()> onComplete)
{
    if (!dataURL || !replay_id) {
        Fail(BaseReplay::Error::Unknown);
        return;
    }
    EnableInteraction(false);
    SetLoading();
    SetLoadingFeedback(Translation::Get("onlinereplays.gettingfile"));
    const int request = ++request_;
    engine::Ref<SocialScreen> self(this);
    // No byte range this time, so the whole file is asked for under the same id.
    replayFilesCache().FetchBytes(std::string_view(*replay_id), *dataURL,
                                  [self, request, onComplete](std::optional<std::vector<uint8_t>> bytes) {
                                      SocialScreen* s = self.Get();
                                      if (!s || s->request_ != request)
                                          return;
                                      BaseReplay::Error error = BaseReplay::Error::Unknown;
                                      if (bytes) {
                                          auto full = std::make_shared<KorvanReplay>();
                                          // The signature is checked before any byte is parsed.
                                          if (full->LoadDataFromMemory(*bytes, false) && HeaderIndicesValid(*full)) {
                                              full->WasDownloaded = true;
                                              // Must be set before onComplete, since both modes
                                              // hand s->replay to the replay manager from there.
                                              s->replay = full;
                                              if (onComplete)
                                                  onComplete();
                                              s->EnableInteraction(true);
                                              return;
                                          }
                                          error = full->GetError();
                                          // A file can load without error and still fail the index
                                          // check; None is then turned into Unknown so that a
                                          // refusal is reported as an error.
                                          if (error == BaseReplay::Error::None)
                                              error = BaseReplay::Error::Unknown;
                                          engine::Log::Warning("shared replay: the downloaded file was refused");
                                      }
                                      s->Fail(error);
                                  });
}

void SocialScreen::ReplayMode()
{
    engine::Ref<SocialScreen> self(this);
    DownloadFullReplay([self] {
        SocialScreen* s = self.Get();
        if (!s)
            return;
        // The replay is handed over before the scene load is requested, so the choice is in place
        // when the game scene begins.
        KorvanReplayManager::ViewThisReplayNext(s->replay);
        Analytics::ReplayChallenge(true, false);
        if (loadGameScene)
            loadGameScene();
    });
}

void SocialScreen::ChallengeMode()
{
    engine::Ref<SocialScreen> self(this);
    DownloadFullReplay([self] {
        SocialScreen* s = self.Get();
        if (!s)
            return;
        KorvanReplayManager::ChallengeThisReplayNext(s->replay);
        // The second flag tells a challenge from a viewing, for which ReplayMode passes false.
        Analytics::ReplayChallenge(true, true);
        if (loadGameScene)
            loadGameScene();
    });
}

void SocialScreen::GoBack()
{
    // Reported with false only when a replay was loaded, that is, when the player leaves without
    // using it; after a failure Clear has already emptied it.
    if (replay)
        Analytics::ReplayChallenge(false, false);
    if (ScreenServices::current)
        ScreenServices::current->PlaySound("UI_Button_Back");
    if (ScreenManagerMain* main = ScreenManagerMain::instance)
        main->Open(ScreenManagerMain::Screen::Home, 1);
}

// Puts the link in place of the first "{0}": "Watch {0}!" becomes "Watch " plus the link and "!".
// A format without the mark is shared as it is, without the link, and with no format nothing is
// shared.
void SocialScreen::GenerateAndShareLink(const std::string& linkURL, const std::optional<std::string>& subject,
                                       const std::optional<std::string>& messageFormat, engine::Object* origin,
                                       const std::string& imagePath)
{
    if (!messageFormat)
        return;
    std::string text = *messageFormat;
    const size_t at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, linkURL);
    Global::Share(origin, subject.value_or(""), text, imagePath);
}

void SocialScreen::GoToStore()
{
    Global::GoToStore();
}

void SocialScreen::ShowErrorMsg(BaseReplay::Error error)
{
    if (loadedObj)
        loadedObj->SetActive(false);
    if (loadingObj)
        loadingObj->SetActive(false);
    std::string message;
    std::vector<std::string> buttons;
    // Going back is the default for the first button; the version cases below that offer an update
    // point it at the store and move going back to the second button.
    std::function<void()> first = [this] { GoBack(); };
    std::function<void()> second;
    switch (error) {
    case BaseReplay::Error::WrongVersion:
        message = "onlinereplays.versionmajorwrong";
        buttons = {Translation::Get("popup.okay")};
        break;
    case BaseReplay::Error::OlderVersion:
        message = "onlinereplays.OlderVersion";
        buttons = {Translation::Get("popup.okay")};
        break;
    case BaseReplay::Error::NewerVersion:
    case BaseReplay::Error::RulesHashError:
        message = error == BaseReplay::Error::NewerVersion ? "onlinereplays.NewerVersion" : "onlinereplays.RulesHashError";
        buttons = {Translation::Get("onlinereplays.update"), Translation::Get("popup.cancel")};
        first = [] { GoToStore(); };
        second = [this] { GoBack(); };
        break;
    case BaseReplay::Error::None:
    case BaseReplay::Error::Unknown:
        message = "onlinereplays.Unknown";
        buttons = {Translation::Get("popup.okay")};
        break;
    }
    engine::Log::Info(std::string("shared replay: ") + message);
    // Without a dialog in the layout the log line above is the only report, and both panels stay
    // hidden.
    if (!yesNoDialog) {
        return;
    }
    engine::Ref<SocialScreen> self(this);
    yesNoDialog->Show("", Translation::Get(message),
                      [self, first, second](int result) {
                          // The button actions hold a plain this, so they may run only while the
                          // Ref still finds the screen.
                          if (!self.Get())
                              return;
                          // Result 0 is the first button. Any other result runs the second action,
                          // which is empty for the dialogs with one button, so nothing happens
                          // there.
                          if (result == 0) {
                              if (first)
                                  first();
                          } else if (second) {
                              second();
                          }
                      },
                      buttons);
}

} // namespace korvan
