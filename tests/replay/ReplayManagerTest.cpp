/*
 * Drives the static ReplayManager through a whole session, from Init to Discard, expecting it to
 * stay idle throughout, then checks how four corners become a position and a size relative to the
 * screen.
 */
#include <gtest/gtest.h>

#include "replay/ReplayManager.h"

namespace korvan {
namespace {

TEST(ReplayManagerTest, TheInertServiceOffersNoVideoAndPlacesItsAnchorInScreenUnits)
{
    ReplayManager::Init();
    ReplayManager::StartRecording(false);
    EXPECT_FALSE(ReplayManager::canRecord());
    EXPECT_FALSE(ReplayManager::isRecording());
    EXPECT_FALSE(ReplayManager::hasRecording());
    EXPECT_FALSE(ReplayManager::IsStarting());
    bool called = false;
    ReplayManager::ShowUI(glm::vec2(0.1f), glm::vec2(0.2f), [&] { called = true; });
    ReplayManager::StopRecording();
    ReplayManager::Discard();
    EXPECT_FALSE(called) << "no preview opens, so nothing closes";

    glm::vec2 pos, size;
    ReplayManager::AnchorToScreen({glm::vec3(100, 50, 0), glm::vec3(100, 250, 0), glm::vec3(500, 250, 0),
                                   glm::vec3(500, 50, 0)},
                                  glm::vec2(1000, 500), pos, size);
    // The smallest corner (100, 50) divided by (1000, 500) gives 0.1 on both axes; the extents 400
    // and 200 give 0.4.
    EXPECT_EQ(pos, glm::vec2(0.1f, 0.1f));
    EXPECT_EQ(size, glm::vec2(0.4f, 0.4f));
}

} // namespace
} // namespace korvan
