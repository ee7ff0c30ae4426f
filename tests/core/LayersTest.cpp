/*
 * Checks the layer table and the collision rules that NameAll installs in the engine. The test
 * starts from the engine's default tables, calls NameAll once, and then looks at the result
 * through LayerMask and Physics. Both tables are global to the process, so they are reset again at
 * the end.
 */
#include "core/Layers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/base/LayerMask.h"
#include "engine/physics/Physics.h"

namespace {

using korvan::Layers;

TEST(Layers, EveryLayerHasOneNumberAndOneNameBesideTheBuiltInOnes)
{
    engine::LayerMask::ResetTable();
    engine::Physics::ResetSettings();
    Layers::NameAll();
    // insert reports false for a value already present, so a number or name used twice in the
    // table fails at its second entry.
    std::set<int> numbers;
    std::set<std::string> names;
    for (const Layers::Entry& e : Layers::TABLE) {
        EXPECT_TRUE(numbers.insert(e.layer).second) << e.layer;
        EXPECT_TRUE(names.insert(std::string(e.name)).second) << e.name;
        // Together with the next check this keeps the numbers from 6 up to LAYER_COUNT - 1.
        EXPECT_GE(e.layer, 6) << e.name << " would rename a built-in layer";
        EXPECT_LT(e.layer, engine::LayerMask::LAYER_COUNT) << e.name;
        EXPECT_EQ(engine::LayerMask::NameToLayer(e.name), e.layer) << e.name;
    }
    // The names the code looks layers up by.
    for (const char* name : {"Korvan", "Rider", "Board", "KorvanAttach", "HamsterBall", "PowerupCoinMagnet",
                             "PowerupRepel", "PowerupResize", "PowerupShield", "Vehicle", "VehicleDespawn"})
        EXPECT_GE(engine::LayerMask::NameToLayer(name), 0) << name;
    // The rider object's collider and sensing volumes stay off its own body
    // and board; the coin volume still meets the pickups.
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(Layers::KORVAN, Layers::RIDER));
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(Layers::COIN_MAGNET, Layers::KORVAN));
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(Layers::POWERUP_REPEL, Layers::RIDER));
    // False means that the pair does collide. These two checks guard against a rule that ignores
    // too much.
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(Layers::COIN_MAGNET, Layers::IGNORE_RAYCAST));
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(Layers::KORVAN, Layers::VEHICLE));
    // The lesson's volumes meet the rider object and nothing else.
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(Layers::TUTORIAL, Layers::KORVAN));
    // The list includes TUTORIAL itself, so two lesson volumes do not meet each other either.
    for (int other : {Layers::DEFAULT, Layers::IGNORE_RAYCAST, Layers::RIDER, Layers::BOARD, Layers::KORVAN_ATTACH,
                      Layers::COIN_MAGNET, Layers::PEDESTRIAN, Layers::VEHICLE, Layers::TUTORIAL})
        EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(Layers::TUTORIAL, other)) << other;
    engine::LayerMask::ResetTable();
    engine::Physics::ResetSettings();
}

} // namespace
