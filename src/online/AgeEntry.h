#pragma once

#include <functional>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Button;
class Slider;
class Text;
class Transform;
} // namespace engine

namespace korvan {

class PopupDialog;

// The age gate asked once before ads are served: a popup with a slider
// for the player's age, shown when the remote settings ask for it and no
// age is stored on the device. The splash holds the front end while it is
// open. Done stores the age (above 0) under "player-age-for-ads"; closing
// the popup otherwise stores nothing, and it asks again at the next start.
//
// The popup sits on the same object as its PopupDialog; its parts are the
// children "Dialog/Content/Slider", "Dialog/Content/Text" (the age),
// "Dialog/Options/0" (Done) and the texts "Dialog/Header/Text",
// "Dialog/Content/Text2" and "Dialog/Options/0/Text".
class AgeEntry : public engine::Component {
public:
    static constexpr const char* KEY = "player-age-for-ads";
    static constexpr const char* ASK_FOR_AGE = "ask-for-age--android";
    // The popup's packaged layout.
    static constexpr const char* LAYOUT = "Korvan/UI/AgeEntry";

    // The popup of the loaded scene, or none.
    static AgeEntry* instance;
    // Told the age each time the player confirms one.
    static engine::Event<int> onRefresh;

    // The age on the slider; 0 means none entered.
    int age = 0;
    engine::Ref<engine::Slider> ageSlider;
    engine::Ref<engine::Text> ageLabel;
    engine::Ref<engine::Button> doneBtn;
    engine::Ref<PopupDialog> popup;

    // Shows the popup when the remote setting asks for it and no age is
    // stored; true when shown. Without a popup in the scene: false.
    static bool TryToShow();
    // A popup exists and is open.
    static bool CurrentlyShowing();
    // The stored age (0 when none); `listener`, when given, hears every age
    // confirmed later.
    static int GetPlayerAge(std::function<void(int)> listener = {});
    // Puts the packaged popup (hidden) on a canvas of its own under
    // `parent`, with an event system when the scene has none; nullptr when
    // the layout cannot be read.
    static AgeEntry* CreatePopup(engine::Transform* parent);

    // Confirms the age: nothing at 0; otherwise closes, stores and tells.
    void DonePressed();
    // The age onto the slider and the label; Done shows only above 0.
    void RefreshSlider();
    void UpdateText();
    void PlaySound() {}

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
};

} // namespace korvan
