/*
 * Checks the life of the on-demand debug graph and that templates can place it and LogCollision
 * with their field values. Each test starts the engine itself and shuts it down at the end,
 * because there is no fixture to do so.
 */
#include "core/DebugGraph.h"
#include "core/LogCollision.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"

using korvan::DebugGraph;
using korvan::LogCollision;

namespace {

TEST(DebugGraph, OnDemandSingleton)
{
    engine::Engine::Init();
    // Asking through instance() creates nothing, whereas GetInstance() makes the graph on first
    // use and returns the same one afterwards.
    EXPECT_EQ(DebugGraph::instance(), nullptr);
    DebugGraph* graph = DebugGraph::GetInstance();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->gameObject()->name(), "DebugGraph");
    EXPECT_EQ(DebugGraph::GetInstance(), graph);
    EXPECT_EQ(graph->shadowOffset, 1.0f);
    EXPECT_EQ(graph->SHADE_SCALE, 5.0f);

    // Adds more samples than a set keeps, so the oldest must give way while the newest, 299, stays
    // at the back.
    for (int i = 0; i < 300; ++i)
        graph->AddData(static_cast<float>(i), 2);
#ifndef NDEBUG
    EXPECT_EQ(graph->Samples(2).size(), DebugGraph::SAMPLES_PER_SET);
    EXPECT_EQ(graph->Samples(2).back(), 299.0f);
    EXPECT_TRUE(graph->Samples(5).empty());
#endif

    engine::Object::Destroy(graph->gameObject());
    // The singleton pointer is expected to be clear only after the step that carries out the
    // destruction.
    engine::Engine::Step();
    EXPECT_EQ(DebugGraph::instance(), nullptr);
    engine::Engine::Shutdown();
}

TEST(DebugGraph, AidsCanBePlacedByTemplates)
{
    engine::Engine::Init();
    const auto document = nlohmann::ordered_json::parse(R"({
        "name": "Probe",
        "components": [
            {"type": "LogCollision", "fields": {"detectionLayer": 48}},
            {"type": "DebugGraph", "fields": {"shadowOffset": 2.5}}
        ]
    })");
    std::string error;
    engine::GameObject* probe = engine::Templates::FromJson(document, "probe", &error);
    ASSERT_NE(probe, nullptr) << error;
    ASSERT_NE(probe->GetComponent<LogCollision>(), nullptr);
    // The number is taken over as a raw mask: 48 is 16 + 32, so bits 4 and 5 are set.
    EXPECT_EQ(probe->GetComponent<LogCollision>()->detectionLayer.value, 48);
    ASSERT_NE(probe->GetComponent<DebugGraph>(), nullptr);
    EXPECT_EQ(probe->GetComponent<DebugGraph>()->shadowOffset, 2.5f);
    EXPECT_EQ(DebugGraph::instance(), nullptr); // a template is not the live graph
    engine::Engine::Shutdown();
}

} // namespace
