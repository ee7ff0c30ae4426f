/*
 * Builds overlay screens in code from a few helpers that rest on one another: a button is a panel
 * with a label, and a fill is a panel with its anchors spread. The crash, revive and head-start
 * builders switch their root off before adding the screen component, so it wakes when first shown,
 * with its children and fields in place. Buttons given no action are wired by their screen through
 * object names, so those names are part of the contract. Later siblings lie over earlier ones,
 * which decides both what is drawn on top and what takes a tap.
 */
#include "flow/RunOverlays.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAnchor.h"
#include "screens/CrashScreen.h"
#include "screens/HeadStartDialog.h"
#include "screens/ReviveScreen.h"
#include "screens/UITricks.h"
#include "ui/PopupDialog.h"
#include "ui/TranslationText.h"
#include "ui/UICircle.h"
#include "world/CoinBlinger.h"

namespace korvan {

namespace {

const engine::Color kShade(0.0f, 0.0f, 0.0f, 0.55f);
const engine::Color kCard(0.13f, 0.15f, 0.2f, 0.94f);
const engine::Color kGrey(0.45f, 0.47f, 0.52f, 1.0f);
const engine::Color kBlue(0.2f, 0.55f, 0.95f, 1.0f);
const char* const kDisc = "Common/UI/Sdf/Circle.png";

} // namespace

engine::GameObject* RunOverlays::Panel(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                                       glm::vec2 size, engine::Color colour, bool raycast)
{
    auto* go = engine::GameObject::Create(name, parent);
    auto* rect = go->AddComponent<engine::RectTransform>();
    // Both anchors sit on one point, so the size delta is the panel's real size and does not
    // follow the parent's. On a 1280 x 720 parent, an anchor of {0.5, 0.08} is the point (640,
    // 57.6).
    rect->SetAnchors(anchor, anchor);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition({0.0f, 0.0f});
    // An invisible panel that must take taps still needs an image, because the image is the
    // raycast target. With neither colour nor raycast the object is a bare rectangle, and a
    // GetComponent for an image on it finds nothing.
    if (colour.a > 0.0f || raycast) {
        auto* image = go->AddComponent<engine::Image>();
        image->SetColor(colour);
        image->SetRaycastTarget(raycast);
    }
    return go;
}

engine::GameObject* RunOverlays::Fill(const std::string& name, engine::Transform* parent, engine::Color colour,
                                      bool raycast)
{
    // With the anchors spread to the parent's corners, the size delta counts as a difference from
    // the parent's size, so zero makes the panel match it exactly.
    auto* go = Panel(name, parent, {0.5f, 0.5f}, {0.0f, 0.0f}, colour, raycast);
    go->GetComponent<engine::RectTransform>()->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    return go;
}

engine::Text* RunOverlays::Label(const std::string& name, engine::Transform* parent, int fontSize,
                                 const std::string& key)
{
    auto* go = engine::GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>()->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    auto* text = go->AddComponent<engine::Text>();
    text->SetFontSize(fontSize);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    text->SetColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The text covers its parent, so as a raycast target it would take the presses meant for the
    // button below it.
    text->SetRaycastTarget(false);
    // Without a key no translation component is added, and the text stays empty until the owning
    // screen writes it, as with the key tallies and prices.
    if (!key.empty())
        go->AddComponent<TranslationText>()->key = key;
    return text;
}

engine::GameObject* RunOverlays::Button(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                                        glm::vec2 size, const std::string& key, std::function<void()> action,
                                        engine::Color colour)
{
    // Raycast is forced on, since a button without a raycast target could not be pressed.
    auto* go = Panel(name, parent, anchor, size, colour, true);
    auto* button = go->AddComponent<engine::Button>();
    // Adding an empty function as a listener would make a press call nothing valid, so a null
    // action is left out.
    if (action)
        button->onClick().AddListener(std::move(action));
    Label("Label", go->transform(), 28, key);
    return go;
}

CrashScreen* RunOverlays::BuildCrash(engine::Transform* canvas)
{
    engine::GameObject* root = Fill("Crash", canvas, engine::Color(0, 0, 0, 0));
    // Must come before the component is added at the end: on an active object the screen could
    // wake during the build.
    root->SetActive(false);
    // Transparent, yet it takes the tap.
    engine::GameObject* skip = Fill("Skip", root->transform(), engine::Color(0, 0, 0, 0), true);
    skip->AddComponent<engine::Button>();
    engine::GameObject* hint = Panel("Hint", root->transform(), {0.5f, 0.08f}, {420.0f, 56.0f}, kShade);
    Label("Label", hint->transform(), 28, "crash.skip");
    // The screen finds its skip button when it wakes.
    return root->AddComponent<CrashScreen>();
}

ReviveScreen* RunOverlays::BuildRevive(engine::Transform* canvas)
{
    engine::GameObject* root = Fill("Revive", canvas, engine::Color(0, 0, 0, 0));
    root->SetActive(false);
    root->AddComponent<engine::CanvasGroup>();
    // Added ahead of its children because the listener below captures the pointer and the fields
    // are filled in as the parts are made. The inactive root holds back its waking until then.
    auto* screen = root->AddComponent<ReviveScreen>();
    // A tap outside the card hurries the countdown.
    engine::GameObject* hurry = Fill("Hurry", root->transform(), kShade, true);
    hurry->AddComponent<engine::Button>()->onClick().AddListener([screen] { screen->RushTime(); });

    // Takes raycasts and comes after "Hurry", so a tap on the card between its buttons stops here
    // and does not rush the countdown.
    engine::GameObject* card = Panel("Dialog", root->transform(), {0.5f, 0.5f}, {560.0f, 460.0f}, kCard, true);
    engine::Transform* c = card->transform();
    engine::GameObject* title = Panel("Title", c, {0.5f, 0.88f}, {520.0f, 60.0f}, engine::Color(0, 0, 0, 0));
    Label("Text", title->transform(), 40, "revive.title");

    // The countdown ring: a disc filled round as the time runs out, with
    // the key tally on a dark middle.
    engine::GameObject* ring = Panel("Ring", c, {0.5f, 0.6f}, {150.0f, 150.0f}, kBlue);
    auto* fill = ring->GetComponent<engine::Image>();
    fill->SetTexture(kDisc);
    fill->SetType(engine::Image::Type::Filled);
    fill->SetFillMethod(engine::Image::FillMethod::Radial360);
    // Starts empty; the screen drives the amount through countdownFill.
    fill->SetFillAmount(0.0f);
    screen->countdownFill = fill;
    // Shares the ring's anchor, so the two are concentric: 112 inside 150 leaves a visible rim of
    // (150 - 112) / 2 = 19 units. The transparent panel adds no image, which leaves the circle as
    // the object's one graphic.
    engine::GameObject* middle = Panel("Middle", c, {0.5f, 0.6f}, {0.0f, 0.0f}, engine::Color(0, 0, 0, 0));
    middle->GetComponent<engine::RectTransform>()->SetSizeDelta({112.0f, 112.0f});
    auto* disc = middle->AddComponent<UICircle>();
    disc->SetColor(kCard);
    disc->SetRaycastTarget(false);
    engine::GameObject* tally = Panel("Keys", c, {0.5f, 0.6f}, {112.0f, 60.0f}, engine::Color(0, 0, 0, 0));
    screen->keyTallyTxt = Label("Text", tally->transform(), 44);

    // The offer's buttons carry no action of their own: the screen finds
    // them by name under "Dialog" when it wakes (first shown), as it does
    // in the packaged layout; a second action here would answer every
    // press twice.
    engine::GameObject* useKey = Button("UseKey", c, {0.5f, 0.3f}, {420.0f, 72.0f}, "revive.usekey", nullptr);
    // A child of the button, so it is shown and hidden with the offer. Its anchor is a fraction of
    // the button's width: 0.92 of 420 is 386.4 units from the left edge.
    engine::GameObject* price = Panel("Price", useKey->transform(), {0.92f, 0.5f}, {50.0f, 50.0f}, kBlue);
    screen->keyPriceTxt = Label("Text", price->transform(), 28);
    screen->useKeyOffer = useKey;
    // Lies on the same spot as "UseKey" with the same size, so just one of the two offers can be
    // usable at a time. Both are handed to the screen so that it can switch between them.
    screen->watchAdOffer = Button("WatchAd", c, {0.5f, 0.3f}, {420.0f, 72.0f}, "revive.watchad", nullptr, kBlue);
    // The pointer is not kept: the screen reaches this button by name alone, and renaming it would
    // leave it without an action.
    Button("Skip", c, {0.5f, 0.1f}, {300.0f, 56.0f}, "revive.skip", nullptr, kGrey);
    return screen;
}

HeadStartDialog* RunOverlays::BuildHeadStart(engine::Transform* parent)
{
    // The shade takes raycasts, so taps beside the card do not reach the screen underneath.
    engine::GameObject* root = Fill("HeadStart", parent, kShade, true);
    root->SetActive(false);
    root->AddComponent<engine::CanvasGroup>();
    auto* popup = root->AddComponent<PopupDialog>();
    popup->dismissIdx = 0;
    auto* dialog = root->AddComponent<HeadStartDialog>();
    dialog->dialog = popup;
    // HeadStartDialog::indices holds positions in this list, 0 to 3. It is static and outlives the
    // dialog, so a later build finds it filled and keeps its order. Code that reorders or shortens
    // the list has to keep those positions valid.
    dialog->headStarts = {{"magnet", "powerup.magnet", ""},
                          {"shield", "powerup.shield", ""},
                          {"repel", "powerup.repel", ""},
                          {"shrink", "powerup.shrink", ""}};
    // The visiting order covers the options once for the process.
    if (HeadStartDialog::indices.empty())
        for (int i = 0; i < static_cast<int>(dialog->headStarts.size()); ++i)
            HeadStartDialog::indices.push_back(i);

    engine::GameObject* card = Panel("Dialog", root->transform(), {0.5f, 0.5f}, {560.0f, 440.0f}, kCard, true);
    engine::Transform* c = card->transform();
    engine::GameObject* title = Panel("Title", c, {0.5f, 0.88f}, {520.0f, 60.0f}, engine::Color(0, 0, 0, 0));
    Label("Text", title->transform(), 38, "headstart.title");
    engine::GameObject* icon = Panel("Icon", c, {0.3f, 0.62f}, {96.0f, 96.0f}, kBlue);
    // The lookup succeeds because kBlue is opaque, which makes Panel add an image.
    dialog->headStartIcon = icon->GetComponent<engine::Image>();
    engine::GameObject* name = Panel("Name", c, {0.62f, 0.62f}, {280.0f, 60.0f}, engine::Color(0, 0, 0, 0));
    dialog->headStartTxt = Label("Text", name->transform(), 34);
    engine::GameObject* tally = Panel("Keys", c, {0.5f, 0.45f}, {200.0f, 40.0f}, engine::Color(0, 0, 0, 0));
    dialog->keyTallyTxt = Label("Text", tally->transform(), 28);
    // As with the revive offer, the dialog wires its named buttons itself
    // when it wakes (closing the popup with their result).
    dialog->useKeyOffer = Button("UseKey", c, {0.5f, 0.3f}, {420.0f, 64.0f}, "headstart.usekey", nullptr);
    Button("NoThanks", c, {0.5f, 0.1f}, {300.0f, 56.0f}, "common.nothanks", nullptr, kGrey);
    return dialog;
}

UITricks* RunOverlays::BuildTricks(engine::Transform* hud)
{
    // Unlike the crash, revive and head-start roots, this one is left active. Inside its height of
    // 90 the chain is anchored at 63 and the coin line at 18; the 45 units between them exceed
    // their half heights, 22 + 20, so the rows do not overlap.
    engine::GameObject* root = Panel("Tricks", hud, {0.5f, 0.78f}, {900.0f, 90.0f}, engine::Color(0, 0, 0, 0));
    auto* tricks = root->AddComponent<UITricks>();
    engine::GameObject* chain = Panel("Chain", root->transform(), {0.5f, 0.7f}, {900.0f, 44.0f}, engine::Color(0, 0, 0, 0));
    tricks->chainTxt = Label("Text", chain->transform(), 30);
    engine::GameObject* coins = Panel("Coins", root->transform(), {0.5f, 0.2f}, {300.0f, 40.0f}, engine::Color(0, 0, 0, 0));
    // The panel is passed along with its text, so the line can be switched as a whole.
    tricks->coinLine = coins;
    tricks->coinTxt = Label("Text", coins->transform(), 32);
    tricks->coinTxt->SetColor(engine::Color(1.0f, 0.85f, 0.2f, 1.0f));
    engine::GameObject* multi = Panel("Multiplier", root->transform(), {0.85f, 0.2f}, {220.0f, 40.0f}, engine::Color(0, 0, 0, 0));
    tricks->multiplierTxt = Label("Text", multi->transform(), 28);
    return tricks;
}

namespace {

constexpr const char* COIN_BURST_SOUND = "Korvan/Base/Audio/SFX/UI_WooshIn";
constexpr const char* COIN_SINGLE_SOUND = "Korvan/Base/Audio/SFX/CoinPickup_1";
constexpr const char* COIN_MULTIPLE_SOUND = "Korvan/Base/Audio/SFX/PresentAwardSmall";

} // namespace

CoinBlinger* RunOverlays::BuildCoinFlyIn(engine::Transform* canvas, float canvasHeight)
{
    auto* flyIn = engine::GameObject::Create("CoinFlyIn", canvas);
    flyIn->SetActive(false); // woken once its coin is set
    auto* area = flyIn->AddComponent<engine::RectTransform>();
    // A point of zero size in the corner: the coin's anchors fall on it, so an anchored position
    // of (100, 50) is 100 right of and 50 above the canvas's lower-left corner.
    area->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    area->SetPivot({0.0f, 0.0f});
    area->SetAnchoredPosition({0.0f, 0.0f});
    area->SetSizeDelta({0.0f, 0.0f});
    auto* coin = engine::GameObject::Create("BlingCoin", flyIn->transform());
    auto* coinRect = coin->AddComponent<engine::RectTransform>();
    coinRect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    coinRect->SetSizeDelta({COIN_SIZE, COIN_SIZE});
    auto* swatch = coin->AddComponent<engine::Image>();
    swatch->SetColor(COIN_COLOUR);
    swatch->SetRaycastTarget(false);
    // Off by itself, so it does not appear when its parent is switched on below.
    coin->SetActive(false);
    auto* blinger = flyIn->AddComponent<CoinBlinger>();
    blinger->blingCoin = coin;
    blinger->canvasRectHeight = canvasHeight;
    // A burst of many whooshes out; the first coin home chimes, one coin
    // with the pickup's sound, a burst with the award's.
    static const engine::AudioClipRef burst = engine::AudioClip::Load(COIN_BURST_SOUND);
    // Function statics load once for the process, and fly-ins built for later scenes share the
    // clips.
    static const engine::AudioClipRef single = engine::AudioClip::Load(COIN_SINGLE_SOUND);
    static const engine::AudioClipRef multiple = engine::AudioClip::Load(COIN_MULTIPLE_SOUND);
    auto source = [&](const char* name, const engine::AudioClipRef& clip) {
        auto* s = engine::GameObject::Create(name, flyIn->transform())->AddComponent<engine::AudioSource>();
        // The parent is activated at the end of the build; a source that played on waking would
        // sound at that moment.
        s->playOnAwake = false;
        s->SetSpatialBlend(0.0f);
        s->SetClip(clip);
        s->SetOutputAudioMixerGroup(engine::AudioMixerGroup::Named("SFX"));
        return s;
    };
    blinger->burstSound = source("BurstSound", burst);
    // The source starts with the award's clip; both clips are also passed below, so the blinger
    // can exchange them.
    blinger->collectSound = source("CollectSound", multiple);
    blinger->singleBurstCollect = single;
    blinger->multipleBurstCollect = multiple;
    // Last on purpose: the coin, canvas height and sounds must be set before the blinger wakes.
    flyIn->SetActive(true);
    return blinger;
}

} // namespace korvan
