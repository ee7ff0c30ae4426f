/*
 * Hands the scene manager one builder function per scene number, each making its scene's objects
 * in code. Level and Home first ask whether the game data is loaded, and without it make a single
 * loader object that leads back to Splash. Splash, Home and Bridge stand on the same stage from
 * FrontEndStage, each in its own tint, while Animatic leaves everything to AnimaticScene.
 */
#include "flow/GameScenes.h"

#include "flow/AnimaticScene.h"
#include "flow/BridgeScene.h"
#include "flow/DeviceIdentifier.h"
#include "flow/FrontEnd.h"
#include "flow/FrontEndStage.h"
#include "flow/GlobalUI.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "flow/RunWorld.h"
#include "flow/SceneAudio.h"
#include "flow/SceneLoader.h"
#include "flow/SharingWiring.h"
#include "flow/Splash.h"
#include "core/GameData.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

namespace korvan {

void GameScenes::Register()
{
    using engine::GameObject;
    using engine::SceneManager;
    SceneManager::RegisterScene(SPLASH, "Splash", [](engine::Scene&) {
        GameObject* splash = GameObject::Create("Splash");
        GameObject::Create("SplashSound")->transform()->SetParent(splash->transform(), false);
        // Child 0 is the sound object because it is the first thing parented to the new splash
        // object; a child added earlier would get the audio source instead.
        splash->transform()->GetChild(0)->gameObject()->AddComponent<engine::AudioSource>();
        Splash::AddAnimation(*splash);
        splash->AddComponent<Splash>();
        // When Splash is entered again while the overlay lives, this returns the one already
        // there.
        GlobalUI::Create();
        FrontEndStage::Build({0.9f, 0.9f, 0.9f, 1});
    });
    SceneManager::RegisterScene(LEVEL, "Level", [](engine::Scene&) {
        // Without the player data the game goes back to the splash.
        if (!GameData::IsLoaded()) {
            GameObject::Create("Reload")->AddComponent<SceneLoader>()->nextScene = "Splash";
            return;
        }
        // The sound first: what wakes after it finds the audio manager.
        SceneAudio::Create();
        DeviceIdentifier::AddToScene();
        RunWorld::Create();
        GameObject::Create("GameManager")->AddComponent<RunStateMachine>();
        GameObject::Create("Screens")->AddComponent<RunScreens>();
    });
    SceneManager::RegisterScene(HOME, "Home", [](engine::Scene&) {
        if (!GameData::IsLoaded()) {
            GameObject::Create("Reload")->AddComponent<SceneLoader>()->nextScene = "Splash";
            return;
        }
        SceneAudio::Create();
        DeviceIdentifier::AddToScene();
        FrontEndStage::Build({0.3f, 0.8f, 0.35f, 1});
        // Dress looks up the Ground object that Build made and moves it under the skyline, so it
        // has to run after Build.
        FrontEndStage::Dress();
        GameObject::Create("FrontEnd")->AddComponent<FrontEnd>()->BuildScreens();
    });
    SceneManager::RegisterScene(BRIDGE, "Bridge", [](engine::Scene&) {
        FrontEndStage::Build({0.6f, 0.6f, 0.6f, 1});
        SharingWiring::BuildLoadingPicture();
        GameObject* bridge = GameObject::Create("Bridge");
        engine::Image* bar = BridgeScene::BuildLoadingBar(bridge->transform());
        bridge->AddComponent<BridgeScene>()->loadingBar = bar;
    });
    SceneManager::RegisterScene(ANIMATIC, "Animatic", [](engine::Scene&) { AnimaticScene::Build(); });
}

} // namespace korvan
