/*
 * Checks how the rider's tuning values and a section's speed override are read from JSON.
 * ExpectDefaults holds the full set of expected defaults and is applied to a fresh object, to one
 * read from an empty JSON object and to the shipped asset, so those three must agree. The other
 * tests cover partial input, bad input and the cached Load. The two loaders differ: the tuning
 * data fills in what is missing, while a section override is refused unless it is complete.
 */
#include <gtest/gtest.h>

#include "engine/io/Resources.h"
#include "course/MovementOverrideConfigData.h"
#include "rider/SkateMovementData.h"

using korvan::MovementOverrideConfigData;
using korvan::SkateMovementData;

namespace {

// The tuning table's defaults, field by field.
void ExpectDefaults(const SkateMovementData& d)
{
    // Changing a default means changing it here and, where the shipped asset states the value, in
    // the asset too. turnCrashThreshold and velocityAssistCurve are left out because the asset
    // sets them to something other than their defaults.
    EXPECT_EQ(d.fallGravityModifier, 1.0f);
    EXPECT_EQ(d.directionAssistSpeed, 180.0f);
    EXPECT_EQ(d.velocityAssistSpeed, 10.0f);
    EXPECT_EQ(d.maxJumpVelocity, 10.0f);
    EXPECT_EQ(d.jumpForce, 7.0f);
    EXPECT_EQ(d.ungroundDistance, 0.1f);
    EXPECT_EQ(d.groundRaycastDistance, 5.0f);
    EXPECT_EQ(d.prepareToGroundDistance, 5.0f);
    EXPECT_EQ(d.gravity, glm::vec3(0.0f, -9.8f, 0.0f));
    EXPECT_EQ(d.boardRollRate, 16.0f);
    EXPECT_EQ(d.surfaceAlignmentRate, 15.0f);
    EXPECT_EQ(d.gravityAlignmentRate, 15.0f);
    EXPECT_EQ(d.jumpCooldown, 0.5f);
    EXPECT_EQ(d.jumpBufferWindow, 0.1f);
    EXPECT_EQ(d.jumpUngroundWindow, 0.2f);
    EXPECT_EQ(d.jumpTrickHoldPeriod, 0.2f);
    EXPECT_EQ(d.maxWallHitAngle, 15.0f);
    EXPECT_EQ(d.maxWallSlope, 60.0f);
    EXPECT_EQ(d.enviornmentReboundAngle, 15.0f);
    EXPECT_EQ(d.reviveInvulnerabilityTime, 3.0f);
    EXPECT_EQ(d.softLandThreshold, 5.0f);
    EXPECT_EQ(d.trickHintRange, 60.0f);
    EXPECT_EQ(d.trickHintFadeTime, 2.0f);
    EXPECT_EQ(d.trickFinaliseTime, 0.5f);
    // The nested groups are read key by key like the top level, so they are checked field by field
    // as well.
    const SkateMovementData::BoardSettings& b = d.boardSettings;
    EXPECT_EQ(b.startSpeed, 1.0f);
    EXPECT_EQ(b.groundSpeed, 17.5f);
    EXPECT_EQ(b.overspeedSlope, 5.0f);
    EXPECT_EQ(b.maxOverSpeed, 35.0f);
    EXPECT_EQ(b.dragModifier, 1.0f);
    EXPECT_EQ(b.lowSpeedTurn, 195.0f);
    EXPECT_EQ(b.highSpeedTurn, 90.0f);
    EXPECT_EQ(b.maxSpeedSteerDamp, 0.4f);
    EXPECT_EQ(b.minSpeedSteerDamp, 0.1f);
    EXPECT_EQ(b.maxSpeedNoSteerDamp, 0.25f);
    EXPECT_EQ(b.minSpeedNoSteerDamp, 0.25f);
    EXPECT_EQ(b.maxRollAngle, 5.0f);
    const SkateMovementData::GrindSettings& g = d.grindSettings;
    EXPECT_EQ(g.endZone, 1.0f);
    EXPECT_EQ(g.snapSpeed, 20.0f);
    EXPECT_EQ(g.minSnapDistance, 0.1f);
    EXPECT_EQ(g.maxSnapDistance, 1.0f);
    EXPECT_EQ(g.snapBelowCutoff, 0.5f);
    EXPECT_EQ(g.assistLookAhead, 3.0f);
    EXPECT_EQ(g.assistNearRange, 2.0f);
    EXPECT_EQ(g.assistRange, 4.0f);
    EXPECT_EQ(g.assistBelowCutoff, -0.05f);
    EXPECT_EQ(g.pathCooldown, 1.0f);
}

TEST(SkateMovementDataTest, DefaultsWhenCreatedAndFromAnEmptyAsset)
{
    ExpectDefaults(SkateMovementData{});
    // An empty object is valid input: a key that is absent keeps its default and raises no error.
    auto fromJson = SkateMovementData::FromJson(nlohmann::ordered_json::object());
    ASSERT_TRUE(fromJson);
    ExpectDefaults(*fromJson);
    EXPECT_EQ(fromJson->turnCrashThreshold, 0.0f);
    // Without an asset the curve has no keys at all, so the curve that the shipped asset provides
    // cannot be assumed for data created in code.
    EXPECT_EQ(fromJson->velocityAssistCurve.length(), 0u);
}

TEST(SkateMovementDataTest, TheShippedAssetKeepsTheDefaultsAndSetsTheEditorValues)
{
    // Load takes paths relative to the content root, so the root has to be set before the first
    // load.
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    std::string error;
    auto shipped = SkateMovementData::Load("Korvan/Rider/SkateMovementData", &error);
    ASSERT_TRUE(shipped) << error;
    ExpectDefaults(*shipped);
    EXPECT_GT(shipped->turnCrashThreshold, 0.0f) << "a skid-out needs a real turn";
    EXPECT_FLOAT_EQ(shipped->velocityAssistCurve.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(shipped->name, "SkateMovementData");
    // This compares pointers, not contents. Whoever loads the same path holds the same object, so
    // changing a field through one holder changes it for the others.
    EXPECT_EQ(SkateMovementData::Load("Korvan/Rider/SkateMovementData"), shipped) << "read once and shared";
    // A path without an asset gives a null pointer, which callers have to check before use.
    EXPECT_FALSE(SkateMovementData::Load("Korvan/Rider/Missing", &error));
}

TEST(SkateMovementDataTest, OverridesAndBadValues)
{
    auto data = SkateMovementData::FromJson(nlohmann::ordered_json::parse(
        R"({"jumpForce": 8, "gravity": [0, -20, 0], "boardSettings": {"groundSpeed": 12}, "grindSettings": {"pathCooldown": 2}})"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->jumpForce, 8.0f);
    EXPECT_EQ(data->gravity.y, -20.0f);
    EXPECT_EQ(data->boardSettings.groundSpeed, 12.0f);
    // A nested object that names one key changes just that key and does not reset the rest of its
    // group.
    EXPECT_EQ(data->boardSettings.maxOverSpeed, 35.0f) << "the rest keeps its default";
    EXPECT_EQ(data->grindSettings.pathCooldown, 2.0f);
    struct Case {
        const char* json;
        const char* names;
    };
    // The second column is text the error must contain. Keys inside a group are reported with
    // their full path, such as boardSettings.groundSpeed, so that an author can find them. The
    // first row has no key to name, so its message speaks of the expected object.
    const Case bad[] = {
        {R"([])", "object"},
        {R"({"jumpForce": "high"})", "\"jumpForce\""},
        {R"({"gravity": [0, -9.8]})", "\"gravity\""},
        {R"({"boardSettings": {"groundSpeed": true}})", "\"boardSettings.groundSpeed\""},
        {R"({"grindSettings": 3})", "\"grindSettings\""},
        {R"({"velocityAssistCurve": "linear"})", "\"velocityAssistCurve\""},
    };
    for (const Case& k : bad) {
        // Declared inside the loop so that a message from an earlier row cannot satisfy the search
        // for this one.
        std::string reason;
        // One bad value rejects the whole table. Nothing is returned with the good keys applied
        // and the bad one skipped.
        EXPECT_FALSE(SkateMovementData::FromJson(nlohmann::ordered_json::parse(k.json), &reason)) << k.json;
        EXPECT_NE(reason.find(k.names), std::string::npos) << reason;
    }
}

TEST(SkateMovementDataTest, SectionOverrideNeedsAllThreeSpeeds)
{
    auto o = MovementOverrideConfigData::FromJson(
        nlohmann::ordered_json::parse(R"({"groundSpeed": 12, "maxOverSpeed": 20, "overspeedSlope": 4})"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->groundSpeed, 12.0f);
    EXPECT_EQ(o->maxOverSpeed, 20.0f);
    EXPECT_EQ(o->overspeedSlope, 4.0f);
    std::string reason;
    // Filling the gap with a default would mix the section's own speeds with unrelated ones, so a
    // missing key is an error that names it.
    EXPECT_FALSE(MovementOverrideConfigData::FromJson(nlohmann::ordered_json::parse(R"({"groundSpeed": 12, "maxOverSpeed": 20})"), &reason));
    EXPECT_NE(reason.find("overspeedSlope"), std::string::npos);
}

} // namespace
