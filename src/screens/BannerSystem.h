#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Task.h"
#include "online/ZindleMessages.h"
#include "ui/UISprite.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
} // namespace engine

namespace korvan {

// The game-over screen's three banner slots (the first three children of
// the component's object), filled from three rotating groups: one offer to
// earn, one to spend and as many promotions as fit. A banner is the node
// named by its id under "Banners" (a button, "OnAppear" with "Text", an
// optional "OnConsume" with "Text"); it is eligible unless the remote
// setting "gameover-banner-<id>" is false or its own test says no. The
// groups' rotation is kept for the process, so consecutive game overs go
// through a group's banners in turn. The filled slots show one after the
// other ("bannerSequenceDelay" apart), each banner's offer popping in
// through its animator's "Appear" trigger.
class BannerSystem : public engine::Component {
public:
    static constexpr int NUM_BANNER_SLOTS = 3;
    enum class BannerType { Earn = 0, Spend = 1, Promo = 2 };

    struct Banner {
        std::string ID;
        engine::GameObject* root = nullptr;
        engine::Button* button = nullptr;
        std::function<void()> onClick;
        std::function<bool()> eligibilityCheck;
        engine::GameObject* onAppear = nullptr;
        engine::Text* onAppearTxt = nullptr;
        engine::GameObject* onConsume = nullptr;
        engine::Text* onConsumeTxt = nullptr;
        engine::Transform* home = nullptr;

        bool eligible() const;
        // Its node sits in a slot.
        bool active() const;
        // The appear face shows when appear is given (its text when not
        // empty), the consume face likewise; the button works with appear.
        void SetFillState(const std::optional<std::string>& appear, const std::optional<std::string>& consume);
        void SetVisibleState(bool showOnAppear);
        void Flash();
        void SetActive(bool on);
        void OnClick();
        // Plays the offer's entry (the animator's "Appear") when it has one.
        void PlayAppear();
        // The look a server banner asks for: the colour of the banner's own
        // image; the picture of the offer's "Button"; the distance-field
        // icon "Button/Image" (shown, its colour cycle ending at the colour)
        // with the button tinted.
        void SetBannerColor(const engine::Color& colour);
        void SetButtonImage(const UISprite& sprite);
        void SetButtonIcon(const UISprite& sprite, const engine::Color& colour);
    };

    struct BannerGroup {
        std::vector<Banner*> banners;
        std::vector<int> indices;
        int lastBannerIndex = 0;
    };

    std::array<engine::Transform*, NUM_BANNER_SLOTS> bannerSlots{};
    engine::Transform* bannerRoot = nullptr;
    engine::Transform* templateRoot = nullptr;
    std::vector<std::shared_ptr<Banner>> earn, spend, promo;
    bool setup = false;
    bool filled = false;
    bool entryAnimationComplete = false;
    // Game seconds between two banners of the entry.
    float bannerSequenceDelay = 0.15f;
    std::function<void(const std::string&)> onBannerAdded;

    // Kept for the process: the rotation carries over between game overs.
    static BannerGroup earnBannerGroup, spendBannerGroup, promoBannerGroup;

    // Builds a server banner from its template copy (added under
    // "Banners", named by the banner's id); it shows the banner by adding
    // it with AddBanner. None is registered by the game itself.
    using TemplateHandler = std::function<void(const ZindleMessages::Banner&, BannerSystem&)>;
    static bool AddTemplateHandler(const std::string& key, TemplateHandler handler);
    // The server banners whose template names a handler and a node under
    // "Templates".
    void AddAllBannersFromCloud();

    void Setup();
    Banner* AddBanner(BannerType type, const std::string& id, std::function<void()> onClick,
                      std::function<bool()> isEligible);
    Banner* Find(const std::string& id) const;
    void FillComplete(std::function<void(const std::string&)> onAdded = nullptr);
    // Shows or hides the whole system; showing it after filling shows the
    // slots' banners.
    void SetActive(bool on);
    void RemoveBanner(Banner& banner);
    // The buttons whose objects are active (as set: a row of a screen that
    // is still hidden counts), in order.
    static std::vector<engine::Button*> GetValidButtons(const std::vector<engine::Button*>& buttons);
    // Links the filled slots' banners (those before the first empty slot)
    // into gamepad navigation between a row of buttons above and one below:
    // up and down walk the banners in slot order, from the middle of the
    // top row to the middle of the bottom row, and every interactable
    // button of the rows leads to the nearest banner.
    void RefreshControllerNavigation(const std::vector<engine::Button*>& topButtonsAll,
                                     const std::vector<engine::Button*>& bottomButtonsAll);
    // The banners now in the slots, by id, in slot order.
    std::vector<std::string> SlotIds() const;

    static void RegisterFields(engine::ComponentFields<BannerSystem>& f)
    {
        f.Field("bannerSequenceDelay", &BannerSystem::bannerSequenceDelay);
    }

    void Awake() override;
    void OnEnable() override;

private:
    void SetupGroup(BannerGroup& group, const std::vector<std::shared_ptr<Banner>>& list);
    void Evaluate(BannerGroup& group, int& tally, int requested);
    void AddToSlot(Banner& banner);
    void EntryAnimation();
    engine::Task EntryAnimationTask();
    engine::TaskHandle entryTask_;
    static void Shuffle(BannerGroup& group);
    static std::map<std::string, TemplateHandler>& templateHandlers();
};

} // namespace korvan
