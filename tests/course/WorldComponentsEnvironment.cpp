// The shipped sections and props carry what the world puts on the course
// (coins and powerup slots, traffic spawners, the traffic vehicles): the
// course tests load them with the world's components known by name.
#include <gtest/gtest.h>

#include "world/WorldComponents.h"

namespace {

class WorldComponentsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { korvan::RegisterWorldComponents(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WorldComponentsEnvironment);

} // namespace
