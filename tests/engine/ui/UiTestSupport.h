#pragma once

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/NullUICanvas.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/StandaloneInputModule.h"

namespace uitest {

// A running engine drawing UI into a NullUICanvas of a 1000 × 800 screen,
// reading scripted input, with helpers that build UI objects.
class UiFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Screen::SetSize(1000, 800);
        engine::Engine::SetCanvas(&canvas);
        engine::Engine::SetInput(&input);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        engine::Engine::SetCanvas(nullptr);
        engine::Engine::SetInput(nullptr);
        engine::Screen::Reset();
    }

    // A root canvas with a graphic ray caster.
    engine::Canvas* MakeCanvas(const std::string& name = "Canvas")
    {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        auto* c = go->AddComponent<engine::Canvas>();
        go->AddComponent<engine::GraphicRaycaster>();
        return c;
    }

    // An event system with the standalone module.
    engine::EventSystem* MakeEventSystem()
    {
        auto* go = engine::GameObject::Create("EventSystem");
        auto* es = go->AddComponent<engine::EventSystem>();
        go->AddComponent<engine::StandaloneInputModule>();
        return es;
    }

    // A child rectangle anchored at its parent's lower-left corner, its
    // lower-left corner at `pos`, `size` big.
    engine::RectTransform* MakeRect(engine::Transform* parent, const std::string& name, glm::vec2 pos, glm::vec2 size)
    {
        auto* go = engine::GameObject::Create(name, parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
        rt->SetPivot(glm::vec2(0.0f));
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        return rt;
    }

    engine::Image* MakeImage(engine::Transform* parent, const std::string& name, glm::vec2 pos, glm::vec2 size)
    {
        return MakeRect(parent, name, pos, size)->gameObject()->AddComponent<engine::Image>();
    }

    engine::NullUICanvas canvas;
    engine::ScriptedInput input;
};

} // namespace uitest
