#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "shop/PrizeWheel.h"
#include "shop/PrizeWheelSpin.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class ItemPrizeDisplay;

// The front end's prize wheels: the costume wheel (150 coins a spin) and the
// board wheel (500). Choose a wheel (Normal), drag it round and let go or
// tap Spin (Prespin), watch it slow down and stop (Spinning), and the prize
// under the arm is unlocked and shown with the choice to equip it. The
// segments are the children of each wheel's "Wheel" object, named by what
// they give. A spin is recorded from its launch, so one cut short by a
// restart lands where it would have when the screen next shows.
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
    // The spin control: launches the selected wheel at full speed.
    void OnPrizeWheelSpun();
    // The daily chest: opened (its coins and keys granted) once it is ready.
    void OpenDailyChest();

    void Awake() override;
    void Start() override;
    void Enabled() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSpinBegun(int wheel);
    void OnResult(int wheel, const std::string& prizeId);
    void OnPopupClosed(int result);
    void ApplyRotation(int wheel);
    void HandleDrag(int wheel);
    engine::Transform* wheelRoot_[2]{};
    engine::Transform* wheelDisc_[2]{};
};

} // namespace korvan
