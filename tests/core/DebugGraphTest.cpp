#include "core/DebugGraph.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"

using korvan::DebugGraph;

namespace {

TEST(DebugGraph, OnDemandSingleton)
{
    engine::Engine::Init();
    EXPECT_EQ(DebugGraph::instance(), nullptr);
    DebugGraph* graph = DebugGraph::GetInstance();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->gameObject()->name(), "DebugGraph");
    EXPECT_EQ(DebugGraph::GetInstance(), graph);
    EXPECT_EQ(graph->shadowOffset, 1.0f);
    EXPECT_EQ(graph->SHADE_SCALE, 5.0f);

    for (int i = 0; i < 300; ++i)
        graph->AddData(static_cast<float>(i), 2);
#ifndef NDEBUG
    EXPECT_EQ(graph->Samples(2).size(), DebugGraph::SAMPLES_PER_SET);
    EXPECT_EQ(graph->Samples(2).back(), 299.0f);
    EXPECT_TRUE(graph->Samples(5).empty());
#endif

    engine::Object::Destroy(graph->gameObject());
    engine::Engine::Step();
    EXPECT_EQ(DebugGraph::instance(), nullptr);
    engine::Engine::Shutdown();
}

} // namespace
