/*
 * Gives each test a freshly started engine with emptied caches, and undoes the process-wide
 * settings afterwards so that tests do not affect one another. SetUp redirects logging and folders
 * before starting the engine; TearDown stops the engine before clearing the caches and deleting
 * the folder. A derived fixture that overrides either must call the version here. Tests that build
 * a course call MakeStartSection before MakeBuilder, whose single step is when the builder looks
 * for that section, and then advance with Step.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Global.h"
#include "course/CourseComponents.h"
#include "course/GenerationRules.h"
#include "course/KorvanWorldSection.h"
#include "course/ThemeInfo.h"
#include "course/VertexBakeConfig.h"
#include "course/VertexFilter.h"
#include "course/WorldBuilder.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan::testing {

// A running engine over the shipped content, the course's components known
// by name, the app folders (and so the bake cache) under a temporary folder,
// and the course builder's process-wide state fresh for every test.
class CourseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink holds a pointer to this fixture, so TearDown must remove it before the object
        // dies. Every level other than Error goes into warnings.
        engine::Log::SetSink([this](engine::Log::Level level, std::string_view m) {
            if (level == engine::Log::Level::Error)
                errors.emplace_back(m);
            else
                warnings.emplace_back(m);
        });
        // The process id keeps test processes running side by side out of each other's folders.
        base_ = std::filesystem::temp_directory_path() /
                ("korvan_course_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()));
        // Leftover files could serve an old bake from the cache, so failing to remove them throws
        // here, unlike the tolerant removal in TearDown.
        std::filesystem::remove_all(base_);
        engine::AppFolders::SetBase(base_);
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        Global::ResetCachesForTesting();
        GenerationRules::ResetRulesCache();
        RegisterCourseComponents();
        engine::GltfImporter::Install();
        engine::Engine::Init();
        WorldBuilder::ResetStatics();
        ThemeInfo::ResetCurrent();
        // Fixes the theme for every test, so that results and cache keys do not depend on a choice
        // made elsewhere; TearDown puts back -1.
        ThemeInfo::themeOverride = 0;
    }

    void TearDown() override
    {
        WorldBuilder::ResetStatics();
        // Runs before the caches are cleared, so scene objects go while the meshes and materials
        // they use are still registered.
        engine::Engine::Shutdown();
        engine::SceneManager::ClearBuildList();
        engine::Templates::Clear();
        engine::Mesh::ClearCache();
        engine::Material::ClearCache();
        engine::LayerMask::ResetTable();
        VertexBakeConfig::ClearLoaded();
        VertexFilter::Reset();
        ThemeInfo::themeOverride = -1;
        ThemeInfo::ResetCurrent();
        engine::AppFolders::ResetBase();
        // Left until late so that messages logged during shutdown are still collected.
        engine::Log::SetSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            engine::Engine::Step();
    }

    // The scene's start section: 20 units long.
    KorvanWorldSection* MakeStartSection()
    {
        engine::GameObject* start = engine::GameObject::Create(WorldBuilder::START_SECTION_NAME);
        engine::GameObject::Create("StartPoint", start->transform());
        engine::GameObject* end = engine::GameObject::Create("EndPoint", start->transform());
        end->transform()->SetLocalPosition({0, 0, 20});
        // Added last, so both end points already exist when the component joins the active object.
        return start->AddComponent<KorvanWorldSection>();
    }

    // A builder whose seed hook supplies this seed and axiom.
    WorldBuilder* MakeBuilder(int32_t seed, std::string axiom)
    {
        // The hook outlives this call, so it captures its own copies of the seed and axiom. The
        // builder's static values change only when the hook runs.
        WorldBuilder::GetRNGSeed.Set([seed, axiom] {
            WorldBuilder::rngSeed = seed;
            WorldBuilder::axiom = axiom;
        });
        engine::GameObject* go = engine::GameObject::Create("WorldBuilder");
        // Inactive until the bake path is set, so the builder cannot wake with the wrong one. A
        // test wanting another configuration must change bakeConfig before calling this.
        go->SetActive(false);
        WorldBuilder* builder = go->AddComponent<WorldBuilder>();
        builder->bakeConfigPath = bakeConfig;
        go->SetActive(true);
        Step(); // Start finds the start section
        return builder;
    }

    // The sections' bake configuration of the builders made here.
    std::string bakeConfig = "Korvan/SectionBake";
    // Nothing here fails a test for logged errors; a test that cares must check this list itself.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::filesystem::path base_;
};

} // namespace korvan::testing
