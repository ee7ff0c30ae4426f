/*
 * Keeps a single overlay canvas with one child renderer per particle kind, all reached through
 * static state. AddBlingType creates the canvas on demand and must run before Bling can find that
 * kind. Bling converts screen pixels to viewport units and hands over to the renderer, which
 * LateUpdate then advances each frame. Destroying the current instance resets the static state, so
 * kinds must be registered again afterwards.
 */
#include "ui/UIBlinger.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/ZindleCanvasScaler.h"

namespace korvan {

bool UIBlinger::initialised = false;
UIBlinger* UIBlinger::instance = nullptr;
// Holds plain pointers to renderers on children of the canvas, so it has to be emptied when the
// canvas goes.
std::map<std::string, UIBlingRenderer*> UIBlinger::blingTypes;

void UIBlinger::Initialise()
{
    if (initialised)
        return;
    auto* go = engine::GameObject::Create("UIBlingerCanvas");
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(1);
    go->AddComponent<ZindleCanvasScaler>()->referenceResolution = glm::vec2(640.0f, 360.0f);
    instance = go->AddComponent<UIBlinger>();
    engine::Object::DontDestroyOnLoad(go);
    blingTypes.clear();
    initialised = true;
}

void UIBlinger::Reset()
{
    initialised = false;
    instance = nullptr;
    blingTypes.clear();
}

void UIBlinger::OnDestroy()
{
    // Destroying some other UIBlinger must not wipe the state of the current one.
    if (instance == this)
        Reset();
}

void UIBlinger::AddBlingType(const std::string& id, const std::string& sprite, int maxCount, BlingParams params)
{
    // Must come first, since the new object is parented to the instance.
    Initialise();
    if (blingTypes.count(id))
        return;
    auto* go = engine::GameObject::Create(id, instance->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    // Stretched anchors with a zero size delta make the rectangle fill the canvas, as the renderer
    // scales viewport positions by its own rectangle's size.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    auto* renderer = go->AddComponent<UIBlingRenderer>();
    renderer->Initialise(sprite, maxCount, std::move(params));
    blingTypes[id] = renderer;
}

engine::TaskHandle UIBlinger::Bling(int amount, const std::string& id, glm::vec2 screenPos, glm::vec2 screenTargetPos,
                                    std::function<void()> onComplete, const BlingParams* customBlingParams)
{
    auto it = blingTypes.find(id);
    if (it == blingTypes.end()) {
        engine::Log::Warning("no flying particle kind \"" + id + "\"");
        return {};
    }
    const glm::vec2 screen(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    // Avoids dividing by zero; nothing is emitted and the callback does not run.
    if (screen.x <= 0.0f || screen.y <= 0.0f)
        return {};
    // On a 1920x1080 screen, pixel (960, 270) becomes (0.5, 0.25) with an aspect of about 1.78.
    return it->second->Bling(amount, screenPos / screen, screenTargetPos / screen, screen.x / screen.y,
                             customBlingParams, std::move(onComplete));
}

void UIBlinger::LateUpdate()
{
    const float dt = engine::Time::DeltaTime();
    for (auto& [id, renderer] : blingTypes)
        renderer->Process(dt);
}

} // namespace korvan
