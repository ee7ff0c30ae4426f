/*
 * Gives UI tests a small working scene, a way to fake input and a record of what came out. UiScene
 * builds the canvas and event system around a null input; a test adds the input module and widgets
 * it needs, sets touches and steps the engine. EventProbe, placed on a widget, notes the events
 * that reach it as strings, in order of arrival.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/NullInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/Gamepad.h"
#include "ui/ZindleStandaloneInputModule.h"

namespace uitest {

// A handler of navigation and pointer events that writes them down.
class EventProbe : public engine::Component,
                   public engine::IMoveHandler,
                   public engine::ISubmitHandler,
                   public engine::IPointerDownHandler,
                   public engine::IPointerClickHandler,
                   public engine::ISelectHandler {
public:
    std::vector<std::string> events;
    int lastClickCount = 0;
    void OnMove(engine::AxisEventData& e) override
    {
        // Indexed by the number of moveDir, so the order must match that enum and the value must
        // lie in 0 to 4.
        static const char* names[] = {"left", "up", "right", "down", "none"};
        events.push_back(std::string("move ") + names[static_cast<int>(e.moveDir)]);
    }
    void OnSubmit(engine::BaseEventData&) override { events.push_back("submit"); }
    void OnPointerDown(engine::PointerEventData&) override { events.push_back("down"); }
    void OnPointerClick(engine::PointerEventData& e) override
    {
        lastClickCount = e.clickCount;
        events.push_back("click");
    }
    void OnSelect(engine::BaseEventData&) override { events.push_back("select"); }
    // Compares whole strings: after "move left", Count("move") is 0 and Count("move left") is 1.
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == name ? 1 : 0;
        return n;
    }
};

// An engine with a null input, a screen-space canvas with a ray caster and
// an event system; helpers make buttons and probes on the canvas.
class UiScene : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Engine::SetInput(&input);
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        auto* esObject = engine::GameObject::Create("EventSystem");
        eventSystem = esObject->AddComponent<engine::EventSystem>();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        // The input is a member of this fixture, so its pointer is withdrawn before the fixture is
        // destroyed, but after the engine's own teardown.
        engine::Engine::SetInput(nullptr);
        // usingTV is shared by all tests; a test that replaced it must not pass its answer on.
        korvan::Gamepad::usingTV = [] { return false; };
    }

    korvan::ZindleStandaloneInputModule* AddModule()
    {
        auto* m = eventSystem->gameObject()->AddComponent<korvan::ZindleStandaloneInputModule>();
        m->forceModuleActive = true;
        return m;
    }

    // A rectangle at a canvas position (pixels, origin bottom left) with an
    // image so that ray casts hit it.
    template <class T>
    T* Widget(const std::string& name, glm::vec2 centre, glm::vec2 size = {100, 60}, engine::Transform* parent = nullptr)
    {
        auto* go = engine::GameObject::Create(name, parent ? parent : canvas->transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        // With both anchors at the parent's bottom left corner, the size delta is the size itself
        // and the position counts from that corner. Under a parent other than the canvas, the
        // position is therefore relative to that parent.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(centre);
        go->AddComponent<engine::Image>();
        return go->AddComponent<T>();
    }

    // Sets the touch but runs no frame, so step the engine between phases of a gesture and keep
    // the same finger id throughout.
    void Touch(glm::vec2 at, engine::Touch::Phase phase, int finger = 0)
    {
        engine::Touch t;
        t.fingerId = finger;
        t.position = at;
        t.phase = phase;
        input.SetTouches({t});
    }

    engine::NullInput input;
    engine::Canvas* canvas = nullptr;
    engine::EventSystem* eventSystem = nullptr;
};

} // namespace uitest
