/*
 * Runs the age popup from its layout to the stored answer. Awake finds the child widgets, wires
 * their listeners and hides the object; TryToShow later opens it through the PopupDialog beside
 * it. The slider's listener writes the member age, RefreshSlider copies that back to the widgets,
 * and DonePressed saves it and tells onRefresh. The static instance links the static calls to the
 * live popup, so TryToShow returns false until an Awake has run.
 */
#include "online/AgeEntry.h"

#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "online/CloudSettings.h"
#include "ui/PopupDialog.h"
#include "ui/Translation.h"
#include "ui/ZindleStandaloneInputModule.h"

namespace korvan {

namespace {
const bool AgeEntryRegistered = (engine::ComponentRegistry::Register<AgeEntry>("AgeEntry"), true);

// The popup's layout names the dialog kind, which has no name of its own
// where the screens are not linked.
const bool PopupKindRegistered = [] {
    if (!engine::ComponentRegistry::Find("PopupDialog"))
        engine::ComponentRegistry::Register<PopupDialog>("PopupDialog");
    return true;
}();

// Null both for a missing path and for a child without the component, so callers test one pointer.
template <class T>
T* ChildComponent(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetTextAt(engine::Transform* root, std::string_view path, std::string_view key)
{
    if (auto* text = ChildComponent<engine::Text>(root, path))
        text->SetText(Translation::Get(key));
}
} // namespace

AgeEntry* AgeEntry::instance = nullptr;
engine::Event<int> AgeEntry::onRefresh;

bool AgeEntry::TryToShow()
{
    if (!instance || !instance->popup || !CloudSettings::GetBoolean(ASK_FOR_AGE, false))
        return false;
    // Replaces a choice left unconfirmed at an earlier opening, so the popup starts again from the
    // stored value.
    instance->age = GetPlayerAge();
    if (instance->age > 0)
        return false;
    instance->UpdateText();
    instance->popup->Show();
    return true;
}

bool AgeEntry::CurrentlyShowing()
{
    return instance && instance->gameObject()->activeInHierarchy();
}

int AgeEntry::GetPlayerAge(std::function<void(int)> listener)
{
    if (listener)
        onRefresh.Subscribe(std::move(listener));
    return engine::Prefs::GetInt(KEY, 0);
}

AgeEntry* AgeEntry::CreatePopup(engine::Transform* parent)
{
    std::string error;
    engine::GameObject* layout = engine::Templates::Load(LAYOUT, &error);
    if (!layout) {
        engine::Log::Error("age popup: " + error);
        return nullptr;
    }
    engine::GameObject* canvasObject = engine::GameObject::Create("AgeEntryCanvas", parent);
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    canvas->SetMatchWidthOrHeight(0.5f);
    // Above whatever else the scene draws.
    canvas->SetSortingOrder(100);
    canvasObject->AddComponent<engine::GraphicRaycaster>();
    if (!engine::EventSystem::current()) {
        engine::GameObject* events = engine::GameObject::Create("EventSystem", parent);
        events->AddComponent<engine::EventSystem>();
        events->AddComponent<ZindleStandaloneInputModule>()->forceModuleActive = true;
    }
    engine::GameObject* copy = engine::Instantiate(layout, canvasObject->transform());
    return copy ? copy->GetComponent<AgeEntry>() : nullptr;
}

void AgeEntry::Awake()
{
    // Set before the object is hidden below, so TryToShow can reach the popup while it is
    // inactive.
    instance = this;
    engine::Transform* root = transform();
    ageSlider = ChildComponent<engine::Slider>(root, "Dialog/Content/Slider");
    ageLabel = ChildComponent<engine::Text>(root, "Dialog/Content/Text");
    doneBtn = ChildComponent<engine::Button>(root, "Dialog/Options/0");
    popup = GetComponent<PopupDialog>();
    if (!popup)
        engine::Log::Error("age popup: no popup dialog on \"" + gameObject()->name() + "\"; it cannot be shown");
    if (engine::Slider* slider = ageSlider.Get()) {
        // 17.9 becomes 17. NaN and infinity become 0, which hides Done; casting them to int would
        // be undefined.
        slider->onValueChanged().AddListener([this](float value) {
            // Whole years: the fraction is dropped.
            age = std::isfinite(value) ? static_cast<int>(std::trunc(value)) : 0;
            RefreshSlider();
        });
    }
    if (engine::Button* done = doneBtn.Get())
        done->onClick().AddListener([this] { DonePressed(); });
    // The popup's own object starts hidden while its two parts are switched on beneath it, so
    // activating the root alone is enough to reveal them.
    gameObject()->SetActive(false);
    for (const char* child : {"ScreenDimmer", "Dialog"})
        if (engine::Transform* t = root->Find(child))
            t->gameObject()->SetActive(true);
}

void AgeEntry::OnEnable()
{
    RefreshSlider();
}

void AgeEntry::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

void AgeEntry::RefreshSlider()
{
    // Set without notifying, or the slider's listener would call this method again. Writing the
    // whole number back also snaps the slider: dragged to 17.9, it rests at 17.
    if (engine::Slider* slider = ageSlider.Get())
        slider->SetValueWithoutNotify(static_cast<float>(age));
    if (engine::Text* label = ageLabel.Get())
        label->SetText(std::to_string(age));
    if (engine::Button* done = doneBtn.Get())
        done->gameObject()->SetActive(age > 0);
}

void AgeEntry::UpdateText()
{
    engine::Transform* root = transform();
    SetTextAt(root, "Dialog/Header/Text", "ageeantry.title");
    SetTextAt(root, "Dialog/Content/Text2", "ageeantry.note");
    SetTextAt(root, "Dialog/Options/0/Text", "ageeantry.done");
}

void AgeEntry::DonePressed()
{
    // Done is hidden at 0, but this public method can be called without the button, so 0 is turned
    // away here too: stored, it would read as no answer.
    if (age <= 0)
        return;
    if (popup)
        popup->Dismiss();
    engine::Prefs::SetInt(KEY, age);
    // The answer is asked once per device: kept at once.
    engine::Prefs::Save();
    // Told last, so a listener that calls GetPlayerAge already reads the new value.
    onRefresh.Invoke(age);
}

} // namespace korvan
