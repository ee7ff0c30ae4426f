#pragma once

#include <optional>

#include "engine/base/SeededRandom.h"
#include "engine/scene/ComponentRegistry.h"
#include "shop/PresentOffer.h"
#include "ui/UIScreen.h"

namespace engine {
class GameObject;
}

namespace korvan {

class ItemPrizeDisplay;
class PresentController;

// The Present page of the home screen: the present on offer in its box,
// opened by taps (the box waits, opens, reveals what it held and grants
// it); a rewarded video can double a coin or key present. The home
// screen's present indicator opens it while a present is due.
class PresentScreen : public UIScreen {
public:
    enum class StateKind { Closed = 0, Idle = 1, Opening = 2, Opened = 3 };

    static PresentScreen* instance;

    StateKind state = StateKind::Closed;
    std::optional<PresentOffer> present;
    // What the last item present gave (shown in the prize popup).
    PresentOffer::ItemResult lastItems;

    engine::GameObject* prizeLabelObj = nullptr;
    engine::GameObject* coinObj = nullptr;
    engine::GameObject* keyObj = nullptr;
    engine::GameObject* doublerBtn = nullptr;
    engine::GameObject* doublerSpacer = nullptr;
    ItemPrizeDisplay* prizeDisplay = nullptr;
    PresentController* presentFX = nullptr;

    // The box's opening clip ends by sending "OnClicked" here.
    static void RegisterFields(engine::ComponentFields<PresentScreen>& f)
    {
        f.Method("OnClicked", &PresentScreen::OnClicked);
    }

    // The tap on the present (and on the front page's indicator), and the
    // end of the box's opening.
    void OnClicked();
    void Back();
    void DoublePresent();
    bool TryGetPresent();

    void Awake() override;
    void Enabled() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnOpened();
    void Collect();
    void ShowLabel(bool on);
    engine::SeededRandom random_;
};

} // namespace korvan
