/*
 * Builds small props out of cubes and checks two components that rework their children. One merges
 * the parts of a material into a single mesh as the prop is activated, caching the result by theme
 * and prop name; the other sorts parts into detail levels by name suffix once a frame has run.
 * Tests therefore assemble the tree first, then activate it or step a frame, and only then inspect
 * it. Removed sources disappear at the next step, not at once.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course/BakedPropMesh.h"
#include "course/CourseFixture.h"
#include "course/LodFilter.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/LODGroup.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace korvan {
namespace {

class BakedPropMeshTest : public testing::CourseFixture {
protected:
    // Makes a cube of size 1 with its own mesh filter and renderer, placed relative to the parent.
    // Equal shapes let the tests predict vertex counts and heights. The returned renderer belongs
    // to its game object.
    engine::MeshRenderer* Part(const char* name, engine::Transform* parent, engine::MaterialRef material,
                               glm::vec3 at = {0, 0, 0})
    {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(at);
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Primitives::Cube(1.0f));
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
};

TEST_F(BakedPropMeshTest, BakesUnderItsNameAndRemovesTheSources)
{
    auto props = engine::Material::Load("Korvan/Materials/Props");
    ASSERT_TRUE(props);
    auto glass = std::make_shared<engine::Material>("Lit");
    glass->name = "Glass";

    // The "(Clone)" ending must not reach the mesh name or the cache key: both are expected to
    // start from plain "Bench", so copies of a prop share one bake.
    engine::GameObject* root = engine::GameObject::Create("Bench(Clone)");
    // Kept inactive while it is assembled, because baking runs on activation and would otherwise
    // miss the configuration path and the parts.
    root->SetActive(false);
    auto* bake = root->AddComponent<BakedPropMesh>();
    bake->bakeConfigPath = "Korvan/PropBake";
    engine::GameObject* frame = engine::GameObject::Create("Frame", root->transform());
    engine::GameObject* inner = engine::GameObject::Create("Inner", frame->transform());
    Part("Seat", inner->transform(), props, {0, 0.5f, 0});
    engine::MeshRenderer* window = Part("Window", root->transform(), glass);
    engine::MeshRenderer* post = Part("Post", root->transform(), props, {1, 0, 0});
    post->gameObject()->AddComponent<engine::MeshCollider>();
    root->SetActive(true);
    Step(); // deferred destruction

    // The whole empty chain above the seat is gone; the glass keeps drawing;
    // the post keeps its mesh for its collider and loses only its renderer.
    EXPECT_FALSE(root->transform()->Find("Frame"));
    EXPECT_TRUE(window && window->enabled());
    engine::Transform* postNode = root->transform()->Find("Post");
    ASSERT_TRUE(postNode);
    EXPECT_FALSE(postNode->gameObject()->GetComponent<engine::MeshRenderer>());
    EXPECT_TRUE(postNode->gameObject()->GetComponent<engine::MeshFilter>());
    engine::Transform* baked = root->transform()->Find("Baked_Props_LOD0");
    ASSERT_TRUE(baked);
    const auto& mesh = baked->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh();
    EXPECT_EQ(mesh->name, "Bench_Baked_Props_LOD0");
    // The seat and the post are joined without merging vertices, so the count is exactly two
    // cubes; the glass window adds none.
    EXPECT_EQ(mesh->vertexCount(), 2 * engine::Primitives::Cube(1.0f)->vertexCount());

    // The next bench of the theme takes the cached meshes.
    VertexBakeConfig* config = VertexBakeConfig::FromResource("Korvan/PropBake");
    VertexBakeConfig::MeshList* cached = nullptr;
    ASSERT_TRUE(config->TryGetMeshes("SanFrancisco", "Bench", cached));
    engine::GameObject* second = engine::GameObject::Create("Bench");
    second->SetActive(false);
    second->AddComponent<BakedPropMesh>()->bakeConfigPath = "Korvan/PropBake";
    Part("Seat", second->transform(), props);
    second->SetActive(true);
    // Looked up without a step in between, which shows that the baked child exists as soon as
    // SetActive returns.
    engine::Transform* again = second->transform()->Find("Baked_Props_LOD0");
    ASSERT_TRUE(again);
    // This bench has only a seat, so a fresh bake would hold one cube. Getting the first bench's
    // two-cube mesh shows that the cache was used.
    EXPECT_EQ(again->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh(), mesh);
}

TEST_F(BakedPropMeshTest, LodFilterLevelsByName)
{
    EXPECT_EQ(LodFilter::LevelOfName("Rock_LOD1"), 1);
    EXPECT_EQ(LodFilter::LevelOfName("Rock_LOD2"), 2);
    EXPECT_EQ(LodFilter::LevelOfName("Rock_LOD3"), 0);
    EXPECT_EQ(LodFilter::LevelOfName("_LOD1"), 0); // five characters only
    auto material = std::make_shared<engine::Material>("Lit");
    struct Case {
        std::vector<const char*> names;
        // An unknown suffix counts as level 0, so "Rock" and "Rock_LOD3" both land there and no
        // group is made.
        bool grouped;
    } cases[] = {{{"Rock", "Rock_LOD1", "Rock_LOD2"}, true}, {{"Rock", "Rock_LOD3"}, false}};
    for (const auto& c : cases) {
        engine::GameObject* root = engine::GameObject::Create("Rock");
        auto* group = root->AddComponent<engine::LODGroup>();
        // Added before the parts exist. That works because the filter is expected to gather them
        // during the step below, not when it is attached.
        auto* filter = root->AddComponent<LodFilter>();
        filter->rangeBias = 2.0f;
        for (const char* name : c.names)
            Part(name, root->transform(), material);
        Step();
        if (!c.grouped) {
            EXPECT_EQ(group->lodCount(), 0);
            continue;
        }
        // Stops the test on a wrong count, since the lines below index the levels directly.
        ASSERT_EQ(group->lodCount(), 3);
        const auto& lods = group->GetLODs();
        EXPECT_EQ(lods[0].renderers.size(), 1u);
        EXPECT_EQ(lods[1].renderers.size(), 1u);
        // A 1-unit rock: t = (0.1 + 10) × 0.01 = 0.101.
        EXPECT_NEAR(lods[0].screenRelativeTransitionHeight, 0.101f * 2.0f, 1e-4f);
        // With the bias of 2 the first height is 0.202, and the second is a fifth of it, 0.0404.
        EXPECT_NEAR(lods[1].screenRelativeTransitionHeight, 0.101f * 2.0f * 0.2f, 1e-4f);
        EXPECT_EQ(lods[2].screenRelativeTransitionHeight, 0.0f);
    }
}

} // namespace
} // namespace korvan
