/*
 * Shows a rising bar while the next scene loads in the background, then lets that scene take over.
 * LoadNextScene leaves the scene number in a static, which outlives the scene change, and Start
 * runs two tasks side by side: LoadScene raises fillTarget as the work advances, and LoadingBar
 * makes the bar chase it. The two meet only through fillTarget and the bar's own fill amount.
 */
#include "flow/BridgeScene.h"

#include <algorithm>

#include "core/SessionTally.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "engine/base/Time.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/GlobalUI.h"
#include "flow/RunOverlays.h"

namespace korvan {

void BridgeScene::LoadNextScene(int next)
{
    nextScene = next;
    engine::SceneManager::LoadScene(BRIDGE_SCENE);
}

engine::Image* BridgeScene::BuildLoadingBar(engine::Transform* parent)
{
    engine::GameObject* canvasObject = engine::GameObject::Create("BridgeCanvas", parent);
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280.0f, 720.0f});
    canvas->SetMatchWidthOrHeight(0.5f);
    engine::GameObject* back = RunOverlays::Panel("LoadingBack", canvasObject->transform(), {0.5f, 0.12f},
                                                  {640.0f, 28.0f}, engine::Color(0.08f, 0.1f, 0.16f, 0.85f));
    // Eight units smaller each way than its back, so a rim of four units stays visible around the
    // full bar.
    engine::GameObject* bar = RunOverlays::Panel("LoadingBar", back->transform(), {0.5f, 0.5f}, {632.0f, 20.0f},
                                                 engine::Color(0.98f, 0.62f, 0.16f, 1.0f));
    auto* image = bar->GetComponent<engine::Image>();
    if (image) {
        image->SetType(engine::Image::Type::Filled);
        image->SetFillAmount(0.0f);
    }
    return image;
}

float BridgeScene::fill() const
{
    return loadingBar ? loadingBar->fillAmount() : 0.0f;
}

void BridgeScene::Start()
{
    SessionTally::Add("scenes.Bridge");
    StartTask(LoadScene());
    StartTask(LoadingBar());
}

engine::Task BridgeScene::LoadScene()
{
    fillTarget = 0.0f;
    if (const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current()))
        theme->ApplyWorldAtlas();
    fillTarget = LOAD_CAP;
    if (GlobalUI::hasInstance())
        GlobalUI::Instance->ShowLoading(true);
    engine::AsyncOperation load = engine::SceneManager::LoadSceneAsync(nextScene);
    load.SetAllowSceneActivation(false);
    // With its activation held, the load counts as built once its progress reaches LOAD_CAP.
    while (!load.isDone() && load.progress() < LOAD_CAP) {
        // Runs ahead of the load: progress 0.1 gives 0.94, and from 0.25 on the target is 1 or
        // more, which LoadingBar clamps to 1.
        fillTarget = LOAD_CAP + 0.4f * load.progress();
        co_await engine::NextFrame();
    }
    fillTarget = 1.0f;
    if (loadingBar)
        loadingBar->SetFillAmount(1.0f);
    // Leaves the full bar up for a frame before the scene is let in; the full bar also ends
    // LoadingBar's loop.
    co_await engine::NextFrame();
    released_ = true;
    if (GlobalUI::hasInstance())
        GlobalUI::Instance->ShowLoading(false);
    load.SetAllowSceneActivation(true);
}

engine::Task BridgeScene::LoadingBar()
{
    while (loadingBar && loadingBar->fillAmount() < 1.0f) {
        const float f = loadingBar->fillAmount();
        // A frame of 0.02 s adds 0.04, so a bar at 0.88 stops at 0.9 while the target is LOAD_CAP.
        loadingBar->SetFillAmount(std::min(f + 2.0f * engine::Time::DeltaTime(), std::min(1.0f, fillTarget)));
        co_await engine::NextFrame();
    }
}

} // namespace korvan
