#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "online/ZindleMessages.h"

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
// through a group's banners in turn.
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
    // The banners now in the slots, by id, in slot order.
    std::vector<std::string> SlotIds() const;

    void Awake() override;

private:
    void SetupGroup(BannerGroup& group, const std::vector<std::shared_ptr<Banner>>& list);
    void Evaluate(BannerGroup& group, int& tally, int requested);
    void AddToSlot(Banner& banner);
    void EntryAnimation();
    static void Shuffle(BannerGroup& group);
    static std::map<std::string, TemplateHandler>& templateHandlers();
};

} // namespace korvan
