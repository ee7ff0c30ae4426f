#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shop/PrizeWheel.h"
#include "shop/PrizeWheelSpin.h"
#include "ui/UIScreen.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class ItemPrizeDisplay;
class PrizeWheelEnhancementManager;
class PrizeWheelHelper;

// The front end's prize wheels: the costume wheel (150 coins a spin) and the
// board wheel (500). Choose a wheel (Normal), drag it round and let go or
// tap Spin (Prespin), watch it slow down and stop (Spinning), and the prize
// under the arm is unlocked and shown with the choice to equip it. The
// segments are the children of each wheel's "Wheel" object, named by what
// they give. Before a spin, an enhancement video swaps some segments for
// better ones (each wheel's PrizeWheelEnhancementManager; taken back after
// the result). While it spins, the tab below shows what the segment passing
// the arm gives. A spin is recorded from its launch; one cut short by a
// restart is granted at the next start and shown landing here.
class PrizeWheelScreen : public UIScreen {
public:
    enum class State { Normal = 0, Prespin = 1, Spinning = 2 };
    static constexpr const char* STATE_NAMES[] = {"Normal", "Prespin", "Spinning"};
    static constexpr const char* WHEEL_NAMES[] = {"CostumeWheel", "BoardWheel"};
    // The arm points up.
    static constexpr float ARM_ANGLE = 90.0f;

    static PrizeWheelScreen* instance;

    State state = State::Normal;
    std::array<PrizeWheel, 2> wheels;
    int activeWheel = -1;
    std::function<void()> onExit;
    std::function<void(const std::string&)> onEquipExit;
    ItemPrizeDisplay* prizeDisplay = nullptr;
    // The spin under way (recorded when it launched).
    std::optional<PrizeWheelSpin> spin;
    // The last result: segment id and what it gave (nullopt: refunded).
    std::string lastPrizeId;
    std::optional<PrizeWheelSpin::Outcome> lastOutcome;

    void Show(std::function<void()> exit, std::function<void(const std::string&)> equipExit);
    void Back();
    void SelectWheel(int wheel);
    void ChangeState(State s);
    void UpdateSpinAvaliability();
    // The item type a prize id names exactly ("BoardDeck"); nullopt for
    // anything else (the combo and costume-part ids included).
    static std::optional<ItemPrize::Type> ParsePrizeID(std::string_view id);
    // Lays a wheel's active segments out and takes their ids as its prizes.
    void UpdateSegments(int wheel, bool force);
    // The enhancement video: applies the active wheel's next step.
    void ViewEnhancementAd();
    // Shows the preview tab of the segment at this index of the active wheel.
    void UpdatePrizeTab(int wheel, int index);
    PrizeWheelEnhancementManager* enhancement(int wheel) const { return wheel >= 0 && wheel < 2 ? enhancements_[wheel] : nullptr; }
    // The spin control: launches the selected wheel at full speed.
    void OnPrizeWheelSpun();
    // The daily chest: opened (its coins and keys granted) once it is ready.
    void OpenDailyChest();

    void Awake() override;
    void Enabled() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSpinBegun(int wheel);
    void OnResult(int wheel, const std::string& prizeId);
    void OnPopupClosed(int result);
    void ShowOutcome();
    void UpdateEnhanceButton();
    void ApplyRotation(int wheel);
    void HandleDrag(int wheel);
    engine::Transform* wheelRoot_[2]{};
    engine::Transform* wheelDisc_[2]{};
    engine::Transform* arms_[2]{};
    // The wheels' tick sources, taking turns (a tick need not wait for the
    // last one to end).
    std::vector<engine::AudioSource*> tickSources_[2];
    size_t tickSource_[2]{};
    void PlayTick(int wheel, float pitch);
    PrizeWheelHelper* helpers_[2]{};
    std::vector<engine::GameObject*> segments_[2];
    // The segment whose glow is on, or null.
    engine::GameObject* glow_ = nullptr;
    void SetGlow(engine::GameObject* segment);
    PrizeWheelEnhancementManager* enhancements_[2]{};
    std::vector<engine::GameObject*> tabs_;
    std::vector<bool> tabFilled_;
    float tabTween_ = 0.0f;
};

} // namespace korvan
