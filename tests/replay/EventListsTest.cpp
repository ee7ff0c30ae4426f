/*
 * The effect and pickup lists of a replay are checked down to their bytes, then read back and
 * played. In both, adding an entry only stores it; Write is where a value that does not fit the
 * layout is refused with an exception. Update fires the entries whose time has passed and moves a
 * cursor on, so nothing fires twice until Reset. The expected bytes pin the stored format, so a
 * change that breaks them also breaks files already written.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "replay/FxRecordingSystem.h"
#include "replay/PickupRecordingSystem.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using testing::Bytes;

TEST(FxRecordingSystemTest, LayoutAndPlayback)
{
    std::vector<int> fired;
    std::vector<glm::vec3> velocities;
    FxRecordingSystem fx([&](int type, const glm::vec3&, const glm::quat&) { fired.push_back(type); });

    ReplayWriter empty;
    fx.Write(empty);
    EXPECT_EQ(empty.Bytes(), (Bytes{0x01, 0x00, 0x00, 0x00}));

    // One event: its time is a single float. A negative rotation component
    // comes back with 1 added (the crushed coding reads unsigned).
    const glm::quat q(std::sqrt(1.0f - 0.0625f), -0.25f, 0.0f, 0.0f);
    fx.AddFxItem(4, 0.5f, glm::vec3(1, 2, 3), q, glm::vec3(0.5f, 0.25f, 0.0f));
    ReplayWriter one;
    fx.Write(one);
    // Numbers are little-endian: 1, the count 1, the time 0.5 (0x3F000000), the type in one byte,
    // then three floats for the position. Rotation takes two bytes each for x, y and z, and w is
    // not stored: -0.25 of 65536 is -16384, written as 0xC000. The velocity's 0x8000 and 0x4000
    // are 0.5 and 0.25 on the same scale.
    EXPECT_EQ(one.Bytes(), (Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x04,           //
                                  0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, //
                                  0x00, 0xC0, 0x00, 0x00, 0x00, 0x00,                             // rotation
                                  0x01, 0x00, 0x80, 0x00, 0x40, 0x00, 0x00}));                   // velocity

    FxRecordingSystem back([&](int, const glm::vec3&, const glm::quat&, const glm::vec3& v) {
        velocities.push_back(v);
    });
    ReplayReader r(one.Bytes());
    back.Read(r);
    // Nothing left over means Read took exactly the bytes Write made; a mismatch here would shift
    // whatever follows in a replay.
    EXPECT_EQ(r.Remaining(), 0u);
    ASSERT_EQ(back.items.size(), 1u);
    // 0xC000 read unsigned is 49152, and 49152 / 65536 is 0.75, which is -0.25 plus 1.
    EXPECT_EQ(back.items[0].rotation.x, 0.75f);
    EXPECT_EQ(back.items[0].velocity, glm::vec3(0.5f, 0.25f, 0.0f));

    // Fires once, in the first frame strictly after its time, again after Reset.
    back.Update(0.5f);
    EXPECT_TRUE(velocities.empty());
    back.Update(0.51f);
    back.Update(1.0f);
    EXPECT_EQ(velocities.size(), 1u);
    back.Reset();
    back.Update(1.0f);
    EXPECT_EQ(velocities.size(), 2u);

    // The type is stored in one byte, so 255 is the largest that fits. Adding 256 succeeds, and
    // the error comes only when the list is written.
    fx.AddFxItem(256, 1.0f, glm::vec3(0), q);
    ReplayWriter bad;
    EXPECT_THROW(fx.Write(bad), ReplayWriter::Error);
}

TEST(FxRecordingSystemTest, CountsAbove32767ReadBack)
{
    FxRecordingSystem fx(FxRecordingSystem::Result{});
    // The count is stored in 16 bits: 40000 read as a signed number would be -25536. Types are
    // kept below 200 so that they fit their byte.
    for (int i = 0; i < 40000; ++i)
        fx.AddFxItem(i % 200, i * 0.05f, glm::vec3(0), glm::quat(1, 0, 0, 0));
    ReplayWriter w;
    fx.Write(w);
    FxRecordingSystem back(FxRecordingSystem::Result{});
    ReplayReader r(w.Bytes());
    back.Read(r);
    ASSERT_EQ(back.items.size(), 40000u);
    EXPECT_EQ(back.items[39999].type, 39999 % 200);
}

TEST(PickupRecordingSystemTest, LayoutCursorsAndPlayback)
{
    std::vector<std::pair<int, float>> applied;
    PickupRecordingSystem pickups([&](int index, float duration) { applied.emplace_back(index, duration); });
    ReplayWriter empty;
    pickups.Write(empty);
    EXPECT_EQ(empty.Bytes(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));

    pickups.AddPickup(3);
    pickups.AddPickup(0);
    pickups.AddClaimedPickup(0.25f, 1, 5.0f);
    pickups.AddClaimedPickup(1.0f, 3, 2.5f);
    ReplayWriter w;
    pickups.Write(w);
    // The handed-out indices take one byte each after their count, then comes the count of claims.
    // Claim times begin with 0.25 and the step 0.75, which gives 0.25 and 1.0. Each claim then
    // holds its index in a byte and its duration as a float: 1 with 5.0, 3 with 2.5.
    EXPECT_EQ(w.Bytes(), (Bytes{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x02, 0x00,        // version, handed-out 3, 0
                                0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x00, 0x00, //
                                0x00, 0x00, 0x00, 0x00,                                // times 0.25, 1.0 on their line
                                0x01, 0x00, 0x00, 0xA0, 0x40, 0x03, 0x00, 0x00, 0x20, 0x40}));

    PickupRecordingSystem back([&](int index, float duration) { applied.emplace_back(index, duration); });
    ReplayReader r(w.Bytes());
    back.Read(r);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(back.GetNextPickup(), 3);
    EXPECT_EQ(back.GetNextPickup(), 0);
    EXPECT_EQ(back.GetNextPickup(), -1);
    // Asking again past the end keeps giving -1; the cursor does not wrap round.
    EXPECT_EQ(back.GetNextPickup(), -1);
    // An entry fires only when the time is strictly greater than its own, so exactly 0.25 is still
    // too early.
    back.Update(0.25f);
    EXPECT_TRUE(applied.empty());
    // One late update fires both overdue claims, in the order they were recorded.
    back.Update(2.0f);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].first, 1);
    EXPECT_EQ(applied[0].second, 5.0f);
    EXPECT_EQ(applied[1].first, 3);

    // -1 is also what GetNextPickup returns at the end of the list. AddPickup takes it, and Write
    // throws.
    pickups.AddPickup(-1);
    ReplayWriter bad;
    EXPECT_THROW(pickups.Write(bad), ReplayWriter::Error);
}

} // namespace
} // namespace korvan
