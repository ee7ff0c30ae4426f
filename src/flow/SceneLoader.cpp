/*
 * Runs one scene load as a coroutine, begun by Start or by an earlier call to Begin; started_
 * turns later calls into no-ops. Load waits out the delay, loads with activation held, and then
 * lets the scene in.
 */
#include "flow/SceneLoader.h"

#include <algorithm>

#include "engine/scene/AsyncOperation.h"
#include "engine/scene/SceneManager.h"

namespace korvan {

void SceneLoader::Start()
{
    if (startOnAwake)
        Begin();
}

void SceneLoader::Begin()
{
    if (started_)
        return;
    started_ = true;
    StartTask(Load());
}

engine::Task SceneLoader::Load()
{
    if (delay > 0.0f)
        co_await engine::WaitRealSeconds(delay);
    engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync(nextScene);
    op.SetAllowSceneActivation(false);
    // Named first: see the compiler caution in engine/Task.h.
    engine::WaitUntil loaded([this, op] {
        // With a cap of 0.9, a load at 0.95 still reports 0.9.
        progress = std::min(op.progress(), cap);
        return op.progress() >= 0.9f;
    });
    co_await loaded;
    for (int i = 0; i < holdFrames; ++i)
        co_await engine::NextFrame();
    progress = 1.0f;
    op.SetAllowSceneActivation(true);
    co_await op;
}

} // namespace korvan
