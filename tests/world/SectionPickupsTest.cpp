/*
 * Checks that a section's coin and powerup slots are filled each time the section is generated,
 * that the powerup placed follows from the seed, and that a reused section brings back the pickups
 * it already has. MakeSection builds the slots under an inactive root and switches it on at the
 * end; the test then generates, tears down and generates again with another seed.
 */
#include "course/CourseComponents.h"
#include "course/WorldSection.h"
#include "core/Global.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Templates.h"
#include "world/SectionPickups.h"
#include "world/WorldFixture.h"

using namespace worldtest;

namespace {

class SectionPickupsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        korvan::Global::ResetCachesForTesting();
        korvan::RegisterCourseComponents();
        korvan::RegisterWorldComponents();
        engine::GltfImporter::Install();
    }
    void TearDown() override
    {
        engine::Templates::Clear();
        engine::Mesh::ClearCache();
        WorldFixture::TearDown();
    }

    // A section with three coin slots and a powerup slot.
    std::pair<korvan::WorldSection*, korvan::SectionPickups*> MakeSection()
    {
        engine::GameObject* root = engine::GameObject::Create("Section");
        // Inactive until all the slots exist, so the section and its pickups come alive with the
        // whole hierarchy in place.
        root->SetActive(false);
        auto* section = root->AddComponent<korvan::WorldSection>();
        engine::GameObject* coins = engine::GameObject::Create("Coins", root->transform());
        for (int i = 0; i < 3; ++i)
            engine::GameObject::Create("CoinSlot_" + std::to_string(i), coins->transform())
                ->transform()
                ->SetLocalPosition({0.0f, 1.0f, 2.0f * static_cast<float>(i)});
        engine::GameObject* powerups = engine::GameObject::Create("Powerups", root->transform());
        engine::GameObject::Create("PowerupSlot", powerups->transform());
        auto* pickups = coins->AddComponent<korvan::SectionPickups>();
        // A chance of 1 leaves no room for an empty powerup slot, so a null placed pickup is a
        // failure.
        pickups->slotChance = 1.0f;
        root->SetActive(true);
        return {section, pickups};
    }
};

TEST_F(SectionPickupsTest, SlotsAreFilledAtEveryGenerationFromTheSectionsGenerator)
{
    auto [section, pickups] = MakeSection();
    section->Generate(42);
    ASSERT_EQ(pickups->coins.size(), 3u);
    for (engine::GameObject* coin : pickups->coins) {
        EXPECT_TRUE(coin->activeSelf());
        EXPECT_NE(coin->GetComponent<korvan::Pickup>(), nullptr);
    }
    // The slots are 2 units apart from z 0, so the third, index 2, is at 2 * 2 = 4.
    EXPECT_EQ(pickups->coins[2]->transform()->position().z, 4.0f);
    ASSERT_EQ(pickups->slotPickups.size(), 5u);
    ASSERT_NE(pickups->placed, nullptr);

    // The same seed places the same pickup: an independent run of the draws.
    engine::SeededRandom r(42);
    (void)r.NextDouble();
    // The pick is the second draw from the seed, after the discarded double, so a change in the
    // order or number of draws breaks this match. The index must lie in 0 to 4 for the five slot
    // pickups.
    const int which = r.Next(0, 5);
    EXPECT_EQ(pickups->placed, pickups->slotPickups[static_cast<size_t>(which)]);

    // A collected coin comes back with the next generation of the pooled section.
    pickups->coins[0]->SetActive(false);
    section->TearDown();
    for (engine::GameObject* p : pickups->slotPickups)
        EXPECT_FALSE(p->activeSelf());
    // Off and on again, as happens to a pooled section between two uses.
    pickups->gameObject()->SetActive(false);
    pickups->gameObject()->SetActive(true);
    section->Generate(7);
    EXPECT_TRUE(pickups->coins[0]->activeSelf());
    EXPECT_EQ(pickups->coins.size(), 3u); // made once per section instance
    EXPECT_TRUE(errors.empty());
}

} // namespace
