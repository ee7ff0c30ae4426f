/*
 * Checks single sections and what stands on them: the shipped templates' markers and ground, the
 * baked meshes and their cache file, the generate and teardown callbacks, and the props that
 * depend on mode or grammar. Tests that need shipped sections or loaded grammars call
 * MakeStartSection and MakeBuilder first, since the builder fills the static pool and rules they
 * use; the callback and chunk tests work without a builder. Generate and TearDown form a pair, and
 * several tests check that what the first set up is undone by the second.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "course/CourseFixture.h"
#include "course/KorvanWorldSection.h"
#include "course/RuleProp.h"
#include "course/SectionModeProp.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace korvan {
namespace {

class WorldSectionTest : public testing::CourseFixture {};

TEST_F(WorldSectionTest, EveryShippedTemplateLoadsWithMarkersInOrderAndGroundUnderfoot)
{
    MakeStartSection();
    MakeBuilder(1, "Level");
    ObjectPool* pool = WorldBuilder::sectionsPool.Get();
    ASSERT_TRUE(pool);
    ASSERT_GE(pool->TemplateCount(), 39);
    const int groundLayer = 8;
    for (int32_t i = 0; i < pool->TemplateCount(); ++i) {
        engine::GameObject* tpl = pool->GetPrefab(i);
        SCOPED_TRACE(tpl->name());
        auto* section = tpl->GetComponent<KorvanWorldSection>();
        ASSERT_TRUE(section);
        engine::Transform* start = tpl->transform()->Find("StartPoint");
        engine::Transform* end = tpl->transform()->Find("EndPoint");
        ASSERT_TRUE(start && end);
        EXPECT_EQ(start->localPosition(), glm::vec3(0.0f));
        EXPECT_GT(end->localPosition().z, 20.0f); // runs forward and is long enough to ride
        EXPECT_NEAR(end->localPosition().x, 0.0f, 1e-5f);
        // Every solid box of the template's ground sits on the ground layer,
        // and the ground is under both markers of a placed copy.
        int ground = 0;
        for (auto* box : tpl->GetComponentsInChildren<engine::BoxCollider>(true)) {
            const std::string& parent = box->transform()->parent()->gameObject()->name();
            if ((parent == "Road" || box->gameObject()->name().starts_with("Pavement")) && !box->isTrigger()) {
                EXPECT_EQ(box->gameObject()->layer(), groundLayer) << box->gameObject()->name();
                ++ground;
            }
        }
        // Without this, a template with no such boxes would pass the layer check unseen.
        EXPECT_GT(ground, 0);
        engine::GameObject* copy = pool->GetObject(i);
        // Copies are set 1000 units apart in height, the first at -1000 and the second at -2000,
        // far beyond the 5-unit ray, so a ray can't hit another template's ground.
        copy->transform()->SetPosition({0, -1000.0f * static_cast<float>(i + 1), 0});
        copy->SetActive(true);
        // Pushes the moved transforms to physics now; the rays below are cast in the same frame
        // and could otherwise meet the colliders at their old place.
        engine::Physics::SyncTransforms();
        for (const char* marker : {"StartPoint", "EndPoint"}) {
            const glm::vec3 p = copy->transform()->Find(marker)->position();
            engine::RaycastHit hit;
            // The ray starts 2.5 above the marker and 0.3 inside the section, forwards from the
            // start and backwards from the end, because right at the marker it could run along the
            // edge of the ground. Being 5 long, it reaches 2.5 below the marker. The mask 1 << 8
            // lets only the ground layer answer.
            EXPECT_TRUE(engine::Physics::Raycast(p + glm::vec3(0, 2.5f, 0.3f * (marker[0] == 'S' ? 1 : -1)),
                                                 {0, -1, 0}, hit, 5.0f, 1 << groundLayer))
                << marker;
        }
        copy->SetActive(false);
        pool->ReleaseObject(copy);
        EXPECT_TRUE(tpl->transform()->Find("Respawns")->childCount() > 0);
        EXPECT_TRUE(tpl->transform()->Find("Coins"));
    }
    for (const auto& e : errors)
        ADD_FAILURE() << e;
}

TEST_F(WorldSectionTest, PooledCopiesAreBakedIntoChunksAndTheCacheServesTheNextRun)
{
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(1, "Level");
    ObjectPool* pool = WorldBuilder::sectionsPool.Get();
    engine::GameObject* copy = pool->GetObject("Street_Straight_Long");
    ASSERT_TRUE(copy);
    auto* section = copy->GetComponent<WorldSection>();
    EXPECT_TRUE(section->lightingBaked);
    engine::Transform* bake0 = copy->transform()->Find("Bake_0");
    ASSERT_TRUE(bake0);
    EXPECT_GT(bake0->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(), 0);
    // Every source renderer below the baked children is switched off.
    for (auto* r : copy->transform()->Find("Road")->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
        EXPECT_FALSE(r->enabled());
    pool->ReleaseObject(copy);
    VertexBakeConfig::SaveAllBakes();
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base_))
        found = found || entry.path().filename() == "SanFrancisco.vfm";
    EXPECT_TRUE(found);

    // A new program run: the cache file gives the meshes back, nothing is baked.
    engine::Object::Destroy(builder->gameObject());
    Step();
    // Both the builder's statics and the loaded bakes have to go: if either stayed, the meshes
    // could come from memory and the file would go unread.
    WorldBuilder::ResetStatics();
    VertexBakeConfig::ClearLoaded();
    Step();
    MakeBuilder(1, "Level");
    VertexBakeConfig* config = WorldBuilder::instance->bakeConfig();
    VertexBakeConfig::MeshList* meshes = nullptr;
    ASSERT_TRUE(config->TryGetMeshes("SanFrancisco", "Street_Straight_Long.Baked_Street", meshes));
    EXPECT_FALSE(meshes->empty());
    EXPECT_GT(config->endOfCache(), 0);
}

TEST_F(WorldSectionTest, GenerateAndTeardownQueues)
{
    engine::GameObject* go = engine::GameObject::Create("S");
    auto* section = go->AddComponent<WorldSection>();
    std::vector<int> draws;
    // The two callbacks draw from one shared generator, so they see the first and second numbers
    // of seed 42 and not the same number twice. The order of registration decides which gets
    // which.
    section->OnGenerate([&](const std::shared_ptr<engine::SeededRandom>& rng) { draws.push_back(rng->Next()); });
    section->OnGenerate([&](const std::shared_ptr<engine::SeededRandom>& rng) { draws.push_back(rng->Next()); });
    int teardowns = 0;
    section->OnTearDown([&] { ++teardowns; });
    section->Generate(42);
    engine::SeededRandom reference(42);
    const int a = reference.Next(), b = reference.Next(), c = reference.Next();
    EXPECT_EQ(draws, (std::vector<int>{a, b}));
    // Registered while generated: runs at once, continuing the sequence.
    section->OnGenerate([&](const std::shared_ptr<engine::SeededRandom>& rng) { draws.push_back(rng->Next()); });
    EXPECT_EQ(draws.back(), c);
    // A second generation without a teardown runs nothing and replaces the generator.
    section->Generate(7);
    EXPECT_EQ(draws.size(), 3u);
    EXPECT_EQ(section->rng->Next(), engine::SeededRandom(7).Next());
    section->TearDown();
    EXPECT_EQ(teardowns, 1);
    EXPECT_FALSE(section->isGenerated());
    section->TearDown();
    EXPECT_EQ(teardowns, 1);
}

TEST_F(WorldSectionTest, BakeChunksSplitAtTheStretchLength)
{
    // A stretch is 150 long and part of one counts as a whole: 300 gives 2, 300.5 gives 3, and no
    // length at all still gives 1.
    EXPECT_EQ(WorldSection::ChunkCount(10.0f, 10.0f), 1);
    EXPECT_EQ(WorldSection::ChunkCount(0.0f, 150.0f), 1);
    EXPECT_EQ(WorldSection::ChunkCount(0.0f, 300.0f), 2);
    EXPECT_EQ(WorldSection::ChunkCount(0.0f, 300.5f), 3);
    // Rounds up as well: 7 pieces in 2 chunks make 4 to a chunk, as 3 would leave one piece over.
    EXPECT_EQ(WorldSection::ChunkSize(7, 2), 4);
    EXPECT_EQ(WorldSection::ChunkSize(1, 3), 1);
    // The key is the piece's far end along the course.
    const glm::mat4 turned = glm::mat4(glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0),
                                       glm::vec4(0, 0, 5, 1));
    EXPECT_FLOAT_EQ(WorldSection::SortKey(glm::mat4(1.0f), {0, 0, 10}, {1, 1, 2}), 12.0f);
    // The matrix maps local x to -z and moves by 5. The centre lands at z 5, and the x extent of 3
    // counts by its absolute value along z, so the far end is 5 + 3 = 8.
    EXPECT_FLOAT_EQ(WorldSection::SortKey(turned, {0, 0, 0}, {3, 1, 1}), 8.0f);
    EXPECT_TRUE(WorldSection::IsBakedChildName("RoadSide"));
    EXPECT_TRUE(WorldSection::IsBakedChildName("Animated_Flag"));
    EXPECT_FALSE(WorldSection::IsBakedChildName("Animated_Flag", false));
    EXPECT_FALSE(WorldSection::IsBakedChildName("Props"));
}

TEST_F(WorldSectionTest, ModePropsFollowTheSectionModeAndComeBackAfterRecycling)
{
    MakeStartSection();
    MakeBuilder(1, "Level"); // loads the course grammar's mode labels
    const auto& modes = *WorldBuilder::GetRules()->Modes();
    const int32_t plaza = modes.at("plaza");
    const int32_t busy = modes.at("busy");
    // A plain label must be set in the mode and one with '!' must not be, so plaza | busy fails on
    // !busy. No requirements means shown, and a label that the grammar doesn't know is passed over
    // and doesn't hide the prop.
    struct Case {
        const char* requirements;
        int32_t mode;
        bool shown;
    } cases[] = {
        {"plaza !busy", plaza | busy, false},
        {"plaza !busy", plaza, true},
        {"plaza", 0, false},
        {"", plaza | busy, true},
        {"unknown", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requirements);
        engine::GameObject* root = engine::GameObject::Create("S");
        root->SetActive(false);
        auto* section = root->AddComponent<WorldSection>();
        engine::GameObject* child = engine::GameObject::Create("Sign", root->transform());
        // The prop's requirements are set while its object is inactive, and the section's mode
        // while the root is, so both are in place before the root's activation wakes them.
        child->SetActive(false);
        auto* prop = child->AddComponent<SectionModeProp>();
        prop->modeRequirements = c.requirements;
        child->SetActive(true);
        section->modeFlags = c.mode;
        root->SetActive(true);
        section->Generate(1);
        EXPECT_EQ(child->activeSelf(), c.shown);
        root->SetActive(false);
        section->TearDown();
        // Generate may have hidden the child; TearDown has to show it again, or a recycled section
        // of another mode would start without it. activeSelf ignores the inactive root.
        EXPECT_TRUE(child->activeSelf());
        engine::Object::Destroy(root);
    }
}

TEST_F(WorldSectionTest, RulePropsChooseOnceAndSkipUnknownTemplates)
{
    MakeStartSection();
    MakeBuilder(1, "Level");
    engine::GameObject* slotObject = engine::GameObject::Create("Slot");
    // Activation is what makes the slot choose its prop, so the axiom has to be set before it.
    slotObject->SetActive(false);
    auto* slot = slotObject->AddComponent<RuleProp>();
    slot->axiom = "Hydrant"; // SanFrancisco has no taxis: the red one
    slotObject->SetActive(true);
    ASSERT_TRUE(slot->prop);
    EXPECT_EQ(slot->prop->name(), "Prop_Hydrant_Red");
    engine::GameObject* first = slot->prop.Get();
    // A second Generate keeps the prop already chosen; TearDown is what gives it up.
    slot->Generate();
    EXPECT_EQ(slot->prop.Get(), first);
    slot->TearDown();
    EXPECT_FALSE(slot->prop);

    engine::GameObject* emptyObject = engine::GameObject::Create("Empty");
    emptyObject->SetActive(false);
    auto* empty = emptyObject->AddComponent<RuleProp>();
    empty->axiom = "NoSuchAxiom";
    emptyObject->SetActive(true);
    EXPECT_FALSE(empty->prop);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

TEST_F(WorldSectionTest, ReskinRecoloursTheSourceMeshesOncePerName)
{
    MakeStartSection();
    MakeBuilder(1, "Level");
    engine::GameObject* copy = WorldBuilder::sectionsPool->GetObject("Street_Hill_Crest");
    auto* section = copy->GetComponent<WorldSection>();
    auto* grass = copy->transform()->Find("Meshes")->gameObject()->GetComponentInChildren<engine::MeshFilter>(true);
    ASSERT_TRUE(grass);
    const auto before = grass->sharedMesh();
    section->Reskin(); // SanFrancisco is sunny: the filters act
    ASSERT_TRUE(grass->sharedMesh());
    EXPECT_EQ(grass->sharedMesh()->name, before->name + "_rebake");
    EXPECT_EQ(grass->sharedMesh()->vertexCount(), before->vertexCount());
    const auto once = grass->sharedMesh();
    // The first copy is still out, so this is a second object with the same source mesh name; it
    // must get the mesh made for the first.
    engine::GameObject* other = WorldBuilder::sectionsPool->GetObject("Street_Hill_Crest");
    other->GetComponent<WorldSection>()->Reskin();
    auto* otherGrass = other->transform()->Find("Meshes")->gameObject()->GetComponentInChildren<engine::MeshFilter>(true);
    EXPECT_EQ(otherGrass->sharedMesh(), once); // one rebaked copy per mesh name
    // The rebaked meshes are kept beyond the section that asked for them, so they are cleared to
    // keep them out of later tests.
    VertexFilter::ClearRebakedMeshes();
}

} // namespace
} // namespace korvan
