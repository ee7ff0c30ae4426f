/*
 * Checks that a selection's result follows the current character in GameData, and that a BitMask
 * grows by whole bytes to fit the bits it is asked about.
 */
#include "core/BitMask.h"
#include "core/CharacterSelectObject.h"

#include <gtest/gtest.h>

#include <string>

using korvan::BitMask;
using korvan::CharacterSelectObject;
using korvan::GameData;

namespace {

struct CountingSelection : CharacterSelectObject::CharacterSelection<std::string> {
    // Mutable because GetObjects is const yet has to count its calls.
    mutable int asked = 0;
    std::vector<std::string> GetObjects() const override
    {
        ++asked;
        return CharacterSelection::GetObjects();
    }
};

TEST(CharacterSelectObject, FollowsTheSelectedRider)
{
    // The character is global state, so the test puts it back at the end for whatever runs next.
    const int32_t previous = GameData::GetCharacter();
    CountingSelection faces;
    faces.zuda = "zuda-face";
    faces.ruriz = "ruriz-face";

    GameData::SetCharacter(0);
    EXPECT_EQ(faces.result(), "zuda-face");
    GameData::SetCharacter(1);
    EXPECT_EQ(faces.result(), "ruriz-face");
    EXPECT_EQ(faces.asked, 1); // the choices are made once
    EXPECT_EQ(faces.objects, (std::vector<std::string>{"zuda-face", "ruriz-face"}));

    CharacterSelectObject::SceneObjects objects;
    EXPECT_TRUE(objects.result().empty());
    GameData::SetCharacter(previous);
}

TEST(BitMask, GrowsToHoldEveryBitItIsAskedAbout)
{
    BitMask bits;
    EXPECT_TRUE(bits.mask.empty());
    // Even a query grows the mask: bit 20 lies in byte 20 / 8 = 2, so three bytes are needed.
    EXPECT_FALSE(bits.Has(20));
    EXPECT_EQ(bits.mask.size(), 3u);
    bits.Set(3, true);
    EXPECT_TRUE(bits.Has(3));
    EXPECT_EQ(bits.mask.size(), 3u);
    EXPECT_EQ(bits.mask[0], 0x08);

    bits.Set(17, true);
    // Bit 40 lies in byte 5, which makes six bytes.
    bits.Set(40, true); // grows, keeping the old bytes
    EXPECT_EQ(bits.mask.size(), 6u);
    EXPECT_TRUE(bits.Has(3) && bits.Has(17) && bits.Has(40));
    bits.Set(3, false);
    EXPECT_FALSE(bits.Has(3));
    EXPECT_TRUE(bits.Has(17));

    // Negative bits read as unset, and setting one leaves the size alone.
    EXPECT_FALSE(bits.Has(-1));
    bits.Set(-5, true);
    EXPECT_EQ(bits.mask.size(), 6u);
}

} // namespace
