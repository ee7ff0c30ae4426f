/*
 * Polls input each frame and, at the first start press after the grace time, adds a SceneLoader to
 * its own object and sends it to the bridge scene.
 */
#include "core/flow/FrontEnd.h"

#include "core/flow/SceneLoader.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace korvan {

bool FrontEnd::StartPressed()
{
    using K = engine::KeyCode;
    for (K key : {K::Space, K::Return, K::UpArrow, K::LeftArrow, K::RightArrow, K::A, K::D, K::W, K::KeypadEnter})
        if (engine::Input::GetKeyDown(key))
            return true;
    if (engine::Input::GetMouseButtonDown(0))
        return true;
    for (int i = 0; i < engine::Input::touchCount(); ++i)
        if (engine::Input::GetTouch(i).phase == engine::Touch::Phase::Began)
            return true;
    return false;
}

void FrontEnd::Update()
{
    // Unscaled time keeps the grace running even while game time is stopped.
    shown_ += engine::Time::UnscaledDeltaTime();
    if (starting_ || shown_ < INPUT_GRACE || !StartPressed())
        return;
    // Latched first, so a later press cannot add a second loader.
    starting_ = true;
    auto* loader = gameObject()->AddComponent<SceneLoader>();
    loader->nextScene = BRIDGE_SCENE;
    loader->Begin();
}

} // namespace korvan
