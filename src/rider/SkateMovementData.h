#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/base/Color.h"

namespace korvan {

// The board controller's tuning: one shared data asset read by every
// controller. Angles in degrees, times in game-time seconds, distances in
// world units, speeds in units per second.
//
// Asset format (JSON, every field optional; absent fields keep the defaults
// below, a field of the wrong kind is an error):
//   {"fallGravityModifier": 1, ..., "gravity": [0, -9.8, 0],
//    "velocityAssistCurve": {curve}, "trickHintColor": [r, g, b, a],
//    "boardSettings": {"startSpeed": 1, ...}, "grindSettings": {"endZone": 1, ...}}
class SkateMovementData {
public:
    // The shipped asset, below the resource root.
    static constexpr const char* RESOURCE_NAME = "Rider/SkateMovementData";

    // Speeds and steering.
    struct BoardSettings {
        float startSpeed = 1.0f;
        float groundSpeed = 17.5f;
        float overspeedSlope = 5.0f;
        float maxOverSpeed = 35.0f;
        float dragModifier = 1.0f;
        float lowSpeedTurn = 195.0f;
        float highSpeedTurn = 90.0f;
        float maxSpeedSteerDamp = 0.4f;
        float minSpeedSteerDamp = 0.1f;
        float maxSpeedNoSteerDamp = 0.25f;
        float minSpeedNoSteerDamp = 0.25f;
        float maxRollAngle = 5.0f;
    };

    // Rail snapping and assist (all but snapSpeed and pathCooldown are read
    // by the grind rails).
    struct GrindSettings {
        float endZone = 1.0f;
        float snapSpeed = 20.0f;
        float minSnapDistance = 0.1f;
        float maxSnapDistance = 1.0f;
        float snapBelowCutoff = 0.5f;
        float assistLookAhead = 3.0f;
        float assistNearRange = 2.0f;
        float assistRange = 4.0f;
        float assistBelowCutoff = -0.05f;
        float pathCooldown = 1.0f;
    };

    float fallGravityModifier = 1.0f;
    float directionAssistSpeed = 180.0f;
    float velocityAssistSpeed = 10.0f;
    engine::AnimationCurve velocityAssistCurve;
    float maxJumpVelocity = 10.0f;
    float jumpForce = 7.0f;
    float ungroundDistance = 0.1f;
    float groundRaycastDistance = 5.0f;
    float prepareToGroundDistance = 5.0f;
    glm::vec3 gravity{0.0f, -9.8f, 0.0f};
    float boardRollRate = 16.0f;
    float surfaceAlignmentRate = 15.0f;
    float gravityAlignmentRate = 15.0f;
    float turnCrashThreshold = 0.0f;
    float jumpCooldown = 0.5f;
    float jumpBufferWindow = 0.1f;
    float jumpUngroundWindow = 0.2f;
    float jumpTrickHoldPeriod = 0.2f;
    float maxWallHitAngle = 15.0f;
    float maxWallSlope = 60.0f;
    float enviornmentReboundAngle = 15.0f;
    float reviveInvulnerabilityTime = 3.0f;
    float softLandThreshold = 5.0f;
    float trickHintRange = 60.0f;
    float trickHintFadeTime = 2.0f;
    engine::Color trickHintColor = engine::Color::White();
    float trickFinaliseTime = 0.5f;
    BoardSettings boardSettings;
    GrindSettings grindSettings;

    // The asset's name and where it was read from.
    std::string name;
    std::string resourcePath;

    // A new asset from its JSON object; null with the reason for a value of
    // the wrong kind or a document that is not an object.
    static std::shared_ptr<SkateMovementData> FromJson(const nlohmann::ordered_json& json,
                                                       std::string* reason = nullptr);
    // The asset at a resource path, read once and shared; null (with the
    // reason) when it is missing or malformed.
    static std::shared_ptr<const SkateMovementData> Load(std::string_view path, std::string* error = nullptr);
    // The shipped asset (resource root + "/" + RESOURCE_NAME), or the
    // defaults above when it cannot be read.
    static std::shared_ptr<const SkateMovementData> Default();
};

} // namespace korvan
