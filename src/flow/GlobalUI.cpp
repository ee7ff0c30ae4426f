/*
 * Builds the overlay canvas with its hidden loading panel and keeps it reachable through Instance.
 * Create relies on Awake to set Instance and on OnDestroy to clear it, so repeated calls give back
 * the living overlay.
 */
#include "flow/GlobalUI.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/DontUnload.h"
#include "flow/RunOverlays.h"

#include "engine/scene/GameObject.h"
#include "ui/UIFader.h"

namespace korvan {

void GlobalUI::Awake()
{
    Instance = this;
}

void GlobalUI::Start()
{
    // Create sets neither field, so the overlay it builds does not fade in unless a caller fills
    // both before Start.
    if (fadeOnStart && fader)
        fader->FadeIn(nullptr, fader->defaultColour());
}

void GlobalUI::OnDestroy()
{
    // Only the registered overlay clears the pointer; destroying another one leaves it alone.
    if (Instance == this)
        Instance = nullptr;
}

GlobalUI* GlobalUI::Create()
{
    if (Instance)
        return Instance;
    engine::GameObject* go = engine::GameObject::Create("GlobalUI");
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(900);
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    canvas->SetMatchWidthOrHeight(0.5f);
    engine::GameObject* loading = RunOverlays::Panel("Loading", go->transform(), {0.88f, 0.08f}, {240.0f, 56.0f},
                                                     engine::Color(0.08f, 0.1f, 0.16f, 0.8f));
    RunOverlays::Label("Text", loading->transform(), 28, "splash.loading");
    loading->SetActive(false);
    go->AddComponent<DontUnload>();
    auto* ui = go->AddComponent<GlobalUI>();
    ui->loading = loading;
    return ui;
}

void GlobalUI::ShowLoading(bool show)
{
    if (loading)
        loading->SetActive(show);
}

} // namespace korvan
