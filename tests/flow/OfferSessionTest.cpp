// The offer popups in a whole game process: a player who has played the
// runs an offer asks for meets it on the front screen after a run, once in
// its cool-off, and taking it opens what it offers.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Clock.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "flow/FrontEnd.h"
#include "flow/OfferWiring.h"
#include "online/OfferPopupController.h"
#include "screens/AdService.h"
#include "screens/FrontScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PackScreen.h"
#include "screens/SplashScreen.h"
#include "shop/PurchasePacks.h"

namespace korvan {
namespace {

constexpr const char* POPUP = "Home/Front/NotificationDialog";

// Rewarded videos that are there when asked and pay what they were asked for.
class VideoAds : public AdService {
public:
    bool available = true;
    int shown = 0;
    bool IsRewardedVideoAvailable() const override { return available; }
    void ShowRewardedVideo(const std::string&, const std::string& reward, int amount,
                           std::function<void(const std::string&, int)> onResult, std::function<void()> onClosed) override
    {
        ++shown;
        if (onResult)
            onResult(reward, amount);
        if (onClosed)
            onClosed();
    }
};

class OfferSessionTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        FrontScreen::backFromRun = false;
        // The offers as registered at start-up, their warm-up over.
        engine::UtcDateTime ready = engine::Clock::UtcNow();
        OfferPopupController::instance().ForEachOffer([&ready](OfferPopupController::Offer& offer) {
            offer.views = 0;
            offer.enabled = true;
            ready = std::max(ready, offer.available);
        });
        engine::Clock::SetFixedUtcNow(ready + std::chrono::seconds(1));
        StartSession(20915);
        SplashScreen::hasShown = true;
        ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 10, false));
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        ASSERT_TRUE(frontEnd);
    }
    void TearDown() override
    {
        EndSession();
        engine::Clock::SetFixedUtcNow(std::nullopt);
    }

    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    static engine::Transform* Screens()
    {
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        engine::GameObject* screens = frontEnd ? frontEnd->GetComponent<FrontEnd>()->screens : nullptr;
        return screens ? screens->transform() : nullptr;
    }
    static bool Shown(const std::string& path)
    {
        engine::Transform* root = Screens();
        engine::Transform* t = root ? root->Find(path) : nullptr;
        return t && t->gameObject()->activeInHierarchy();
    }
    static std::string TextAt(const std::string& path)
    {
        engine::Transform* root = Screens();
        engine::Transform* t = root ? root->Find(path) : nullptr;
        auto* text = t ? t->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
        return text ? text->text() : std::string();
    }
    // From the front screen: a run played by the scripted player, and the
    // first frame back home.
    bool PlayRunBackHome()
    {
        bool ran = false;
        return StepUntil([&ran] {
            ran = ran || Scene() == "Level";
            return ran && Scene() == "Home";
        }, 60 * 60 * 5);
    }
    // Frames without the scripted player (it would close a popup).
    void Wait(int frames) { StepUntil([] { return false; }, frames, false); }
    bool PopupWithin(int frames) { return StepUntil([] { return Shown(POPUP); }, frames, false); }

    static OfferPopupController::Offer* Find(const std::string& tag)
    {
        OfferPopupController::Offer* found = nullptr;
        OfferPopupController::instance().ForEachOffer([&](OfferPopupController::Offer& o) {
            if (o.tag == tag)
                found = &o;
        });
        return found;
    }

    // Only the offer of the first pack the player does not own stays on.
    PurchasePacks::PackRef OnlyAPackOffer()
    {
        PurchasePacks::PackRef chosen;
        for (const auto& pack : PurchasePacks::GetAllValidPacks()) {
            bool owned = true;
            for (const auto& item : PackScreen::Contents(*pack))
                owned = owned && item.IsUnlocked();
            if (!owned) {
                chosen = pack;
                break;
            }
        }
        if (!chosen)
            return nullptr;
        const std::string tag = OfferWiring::PackTag(chosen->productID);
        OfferPopupController::instance().ForEachOffer(
            [&tag](OfferPopupController::Offer& offer) { offer.enabled = offer.tag == tag; });
        return chosen;
    }
};

TEST_F(OfferSessionTest, APackOfferShowsAfterEnoughRunsOnceInItsCoolOffAndTakingItOpensThePack)
{
    const PurchasePacks::PackRef pack = OnlyAPackOffer();
    ASSERT_TRUE(pack) << "a pack the player does not own";
    const std::string tally = "offers." + OfferWiring::PackTag(pack->productID);
    GameData::current->runCount = OfferWiring::PACK_RUNS - 2;
    const long shown = SessionTally::Count("offers.shown");

    // Start-up's front screen asks for nothing; one run short, none either.
    Wait(120);
    EXPECT_FALSE(Shown(POPUP));
    ASSERT_TRUE(PlayRunBackHome());
    EXPECT_FALSE(PopupWithin(180)) << "one run too few";

    // The run that makes the count: a moment back home, the offer.
    ASSERT_TRUE(PlayRunBackHome());
    ASSERT_EQ(GameData::current->runCount, OfferWiring::PACK_RUNS);
    Wait(10);
    EXPECT_FALSE(Shown(POPUP)) << "not at once";
    ASSERT_TRUE(PopupWithin(120));
    EXPECT_EQ(SessionTally::Count("offers.shown"), shown + 1);
    EXPECT_EQ(SessionTally::Count(tally), 1);
    EXPECT_EQ(TextAt(std::string(POPUP) + "/Dialog/Header/HeaderText"), pack->GetTitle());
    EXPECT_EQ(TextAt(std::string(POPUP) + "/Dialog/Buttons/Button0"), "Have a look");
    EXPECT_EQ(TextAt(std::string(POPUP) + "/Dialog/Buttons/Button1"), "Not now");
    ClickElement(*Screens(), "Home/Front/NotificationDialog/Dialog/Buttons/Button1");
    Wait(30);
    EXPECT_FALSE(Shown(POPUP));
    EXPECT_TRUE(Shown("Home/Front")) << "not now only closes it";

    // Within the cool-off: the next run brings no offer.
    ASSERT_TRUE(PlayRunBackHome());
    EXPECT_FALSE(PopupWithin(180));
    EXPECT_EQ(SessionTally::Count("offers.shown"), shown + 1);

    // Once it has passed, again; taking it opens the pack.
    engine::Clock::Advance(std::chrono::duration_cast<engine::Ticks>(
        std::chrono::duration<double>(OfferWiring::PACK_COOLOFF_SECONDS + 1.0)));
    ASSERT_TRUE(PlayRunBackHome());
    ASSERT_TRUE(PopupWithin(180));
    EXPECT_EQ(SessionTally::Count(tally), 2);
    const long taken = SessionTally::Count("offers.taken");
    ClickElement(*Screens(), "Home/Front/NotificationDialog/Dialog/Buttons/Button0");
    ASSERT_TRUE(StepUntil([] { return Shown("PackScreen"); }, 30, false));
    auto* screen = Screens()->Find("PackScreen")->gameObject()->GetComponent<PackScreen>();
    ASSERT_TRUE(screen && screen->currentPack);
    EXPECT_EQ(screen->currentPack->productID, pack->productID);
    EXPECT_EQ(SessionTally::Count("offers.taken"), taken + 1);
    EXPECT_FALSE(Shown(POPUP));
}

// The scripted player closes an offer it meets back home and goes on with
// its visit of the Me screen and the shop: the popup does not hold it.
TEST_F(OfferSessionTest, TheScriptedPlayerClosesAnOfferAndVisitsTheShop)
{
    ASSERT_TRUE(OnlyAPackOffer());
    GameData::current->runCount = OfferWiring::PACK_RUNS - 1;
    player.shopAfterRun = true;
    const long shown = SessionTally::Count("offers.shown");
    const long shops = SessionTally::Count("screens.Shop");
    ASSERT_TRUE(PlayRunBackHome());
    bool popupSeen = false;
    EXPECT_TRUE(StepUntil([&] {
        popupSeen = popupSeen || Shown(POPUP);
        return player.shopVisitDone();
    }, 60 * 30));
    EXPECT_TRUE(popupSeen);
    EXPECT_FALSE(Shown(POPUP));
    EXPECT_EQ(SessionTally::Count("offers.shown"), shown + 1);
    EXPECT_EQ(SessionTally::Count("screens.Shop"), shops + 1) << "the visit reached the shop";
}

// The coin offers wait for their runs (the coin packs for a player short of
// coins, the video for one being available); a pack owned is not offered;
// taking the video pays its coins.
TEST_F(OfferSessionTest, EachOfferAsksForItsRunsAndWhatItOffersAndTheVideoPaysItsCoins)
{
    VideoAds ads;
    // The player data and the ads as they were, however the test ends.
    struct Restore {
        GameData saved = *GameData::current;
        AdService* ads = AdService::current;
        ~Restore()
        {
            *GameData::current = saved;
            AdService::current = ads;
        }
    } restore;
    AdService::current = &ads;
    OfferPopupController::Offer* video = Find(OfferWiring::VIDEO_TAG);
    OfferPopupController::Offer* coinPacks = Find(OfferWiring::COIN_PACK_TAG);
    ASSERT_TRUE(video && coinPacks);
    const bool shortOfCoins = GameData::GetTotalCoinCount() < OfferWiring::COIN_PACK_BELOW;

    GameData::current->runCount = OfferWiring::VIDEO_RUNS - 1;
    EXPECT_FALSE(video->isEligible());
    GameData::current->runCount = OfferWiring::VIDEO_RUNS;
    EXPECT_TRUE(video->isEligible());
    ads.available = false;
    EXPECT_FALSE(video->isEligible()) << "no video to show";
    ads.available = true;
    GameData::current->runCount = OfferWiring::COIN_PACK_RUNS - 1;
    EXPECT_FALSE(coinPacks->isEligible());
    GameData::current->runCount = OfferWiring::COIN_PACK_RUNS;
    EXPECT_EQ(coinPacks->isEligible(), shortOfCoins);

    const PurchasePacks::PackRef pack = OnlyAPackOffer();
    ASSERT_TRUE(pack);
    OfferPopupController::Offer* packOffer = Find(OfferWiring::PackTag(pack->productID));
    ASSERT_TRUE(packOffer);
    EXPECT_TRUE(packOffer->isEligible());
    // Every item of it unlocked (in the player data, put back at the end).
    for (const auto& item : PackScreen::Contents(*pack)) {
        using T = PackScreen::PackItem::Type;
        if (item.type == T::Costume)
            GameData::SetCostumeUnlocked(item.itemIndex);
        else if (item.type == T::SpecialBoard)
            GameData::SetSpecialBoardUnlocked(item.itemIndex);
        else
            GameData::SetBoardPartUnlocked(item.itemIndex, PackScreen::PackTypeToBoardPart(item.type));
        EXPECT_TRUE(item.IsUnlocked()) << item.ID;
    }
    EXPECT_FALSE(packOffer->isEligible()) << "owned";

    const int32_t coins = GameData::GetTotalCoinCount();
    const long taken = SessionTally::Count("offers.taken");
    ASSERT_TRUE(video->popup && video->popup->buttons && !video->popup->buttons->empty());
    (*video->popup->buttons)[0].action();
    Wait(120);
    EXPECT_EQ(ads.shown, 1);
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins + InsufficientFundsDialog::VIDEO_COINS);
    EXPECT_EQ(SessionTally::Count("offers.taken"), taken + 1);
}

} // namespace
} // namespace korvan
