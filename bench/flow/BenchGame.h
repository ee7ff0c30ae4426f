#pragma once

// What every whole-session benchmark sets up: the engine stepped 1/60 s a
// frame over the packaged content, saves in a folder of this process's own,
// and the game wired as at start-up with the scripted player's input, on
// the course of seed 7 for a player who has seen the lesson.
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/base/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "flow/ServiceWiring.h"

namespace benchgame {

// The engine, before a window or the game: `tag` names the save folder.
inline void StartEngine(const std::string& tag)
{
    engine::Log::SetMinimumLevel(engine::Log::Level::Error);
    engine::AppFolders::SetBase(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())));
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    engine::Engine::Options options;
    options.clock = engine::Engine::Clock::Stepped;
    options.steppedDeltaTime = 1.0f / 60.0f;
    engine::Engine::Init(options);
    engine::GltfImporter::Install();
}

// The game on `input`: every run rides the same way.
inline void WireGame(engine::ScriptedInput& input)
{
    input.SetAxisBinding({"Jump", {engine::KeyCode::Space}, {}, ""});
    engine::Engine::SetInput(&input);
    korvan::GameManager::LoadGameData();
    korvan::GameData::SetFlag(korvan::GameData::GameFlag::ViewedHowToPlay);
    korvan::ServiceWiring::WireAtStartup();
    korvan::GameScenes::Register();
    korvan::RunStateMachine::SeedSession(7);
}

} // namespace benchgame
