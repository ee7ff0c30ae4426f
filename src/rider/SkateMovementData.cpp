/*
 * Turns a JSON object into tuning data and hands out shared, read-only copies of the asset.
 * FromJson starts from the built-in defaults and overwrites the fields whose keys are present,
 * using a FieldReader that keeps the first error and skips all later reads. Nested objects get a
 * reader of their own, whose error is passed back to the outer one. Load goes through a single
 * cache, and Default falls back to the built-in values when Load gives nothing.
 */
#include "rider/SkateMovementData.h"

#include "core/Global.h"
#include "engine/io/JsonAssetCache.h"

namespace korvan {

namespace {

// The local static is created on the first call, so it does not depend on the start-up order of
// other globals.
engine::JsonAssetCache<SkateMovementData>& Cache()
{
    static engine::JsonAssetCache<SkateMovementData> cache;
    return cache;
}

// Reads the fields of one JSON object into their variables; a present key
// of the wrong kind stops the read with the key named in `reason`.
class FieldReader {
public:
    // The object is kept by reference and must outlive the reader. The prefix serves only the
    // error text.
    FieldReader(const nlohmann::ordered_json& object, std::string prefix)
        : object_(object), prefix_(std::move(prefix))
    {
    }

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }

    // An absent key leaves the variable at its default. Whole numbers are accepted, so 7 reads as
    // 7.0, but an explicit null is present and of the wrong kind, so it fails.
    void Number(const char* key, float& out)
    {
        const auto* v = Find(key);
        if (!v)
            return;
        if (!v->is_number())
            return Fail(key, "a number");
        out = v->get<float>();
    }

    void Vector3(const char* key, glm::vec3& out)
    {
        const auto* v = Find(key);
        if (!v)
            return;
        // The size is checked before the elements are indexed, and the output is written only once
        // all three are known to be numbers.
        if (!v->is_array() || v->size() != 3 || !(*v)[0].is_number() || !(*v)[1].is_number() || !(*v)[2].is_number())
            return Fail(key, "an array of three numbers");
        out = glm::vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
    }

    void Colour(const char* key, engine::Color& out)
    {
        const auto* v = Find(key);
        if (!v)
            return;
        if (!v->is_array() || (v->size() != 3 && v->size() != 4))
            return Fail(key, "an array of three or four numbers");
        // Alpha starts at 1, so [0.5, 0.5, 0.5] gives an opaque grey. Collecting into a local
        // array leaves the output untouched when a later element is not a number.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v->size(); ++i) {
            if (!(*v)[i].is_number())
                return Fail(key, "an array of three or four numbers");
            c[i] = (*v)[i].get<float>();
        }
        out = engine::Color(c[0], c[1], c[2], c[3]);
    }

    void Curve(const char* key, engine::AnimationCurve& out)
    {
        const auto* v = Find(key);
        if (!v)
            return;
        std::string why;
        auto curve = engine::AnimationCurve::FromJson(*v, &why);
        // The curve parser's own reason is put in brackets, so the message names both the key and
        // the fault inside the curve.
        if (!curve)
            return Fail(key, "a curve (" + why + ")");
        out = std::move(*curve);
    }

    // Null can mean an absent key, a wrong kind or an earlier failure. The caller skips the nested
    // block in each case, and the closing ok() test tells an error from an absence.
    const nlohmann::ordered_json* Object(const char* key)
    {
        const auto* v = Find(key);
        if (v && !v->is_object()) {
            Fail(key, "an object");
            return nullptr;
        }
        return v;
    }

    // Without this step an error inside a nested object would be lost, because each reader has its
    // own state. An error already held by the outer reader is kept.
    void Absorb(const FieldReader& inner)
    {
        if (ok_ && !inner.ok()) {
            ok_ = false;
            reason_ = inner.reason();
        }
    }

private:
    // After a failure every lookup returns null, so the remaining reads do nothing and the first
    // reason survives. The pointer refers into the JSON object and is not a copy.
    const nlohmann::ordered_json* Find(const char* key) const
    {
        if (!ok_)
            return nullptr;
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    void Fail(const char* key, const std::string& expected)
    {
        ok_ = false;
        // For a text in the nested startSpeed this gives: "boardSettings.startSpeed" must be a
        // number.
        reason_ = "\"" + prefix_ + key + "\" must be " + expected;
    }

    const nlohmann::ordered_json& object_;
    std::string prefix_;
    bool ok_ = true;
    std::string reason_;
};

} // namespace

// Returns either a complete object or null, never a half-read one. Keys that are not asked for
// below are ignored without an error, so a misspelt key simply leaves its default in place.
std::shared_ptr<SkateMovementData> SkateMovementData::FromJson(const nlohmann::ordered_json& json,
                                                               std::string* reason)
{
    if (!json.is_object()) {
        if (reason)
            *reason = "the movement data must be a JSON object";
        return nullptr;
    }
    auto data = std::make_shared<SkateMovementData>();
    FieldReader r(json, "");
    // The name is the exception to the strict reading: one that is not a string is skipped and
    // stays empty.
    if (auto it = json.find("name"); it != json.end() && it->is_string())
        data->name = it->get<std::string>();
    r.Number("fallGravityModifier", data->fallGravityModifier);
    r.Number("directionAssistSpeed", data->directionAssistSpeed);
    r.Number("velocityAssistSpeed", data->velocityAssistSpeed);
    r.Curve("velocityAssistCurve", data->velocityAssistCurve);
    r.Number("maxJumpVelocity", data->maxJumpVelocity);
    r.Number("jumpForce", data->jumpForce);
    r.Number("ungroundDistance", data->ungroundDistance);
    r.Number("groundRaycastDistance", data->groundRaycastDistance);
    r.Number("prepareToGroundDistance", data->prepareToGroundDistance);
    r.Vector3("gravity", data->gravity);
    r.Number("boardRollRate", data->boardRollRate);
    r.Number("surfaceAlignmentRate", data->surfaceAlignmentRate);
    r.Number("gravityAlignmentRate", data->gravityAlignmentRate);
    r.Number("turnCrashThreshold", data->turnCrashThreshold);
    r.Number("jumpCooldown", data->jumpCooldown);
    r.Number("jumpBufferWindow", data->jumpBufferWindow);
    r.Number("jumpUngroundWindow", data->jumpUngroundWindow);
    r.Number("jumpTrickHoldPeriod", data->jumpTrickHoldPeriod);
    r.Number("maxWallHitAngle", data->maxWallHitAngle);
    r.Number("maxWallSlope", data->maxWallSlope);
    r.Number("enviornmentReboundAngle", data->enviornmentReboundAngle);
    r.Number("reviveInvulnerabilityTime", data->reviveInvulnerabilityTime);
    r.Number("softLandThreshold", data->softLandThreshold);
    r.Number("trickHintRange", data->trickHintRange);
    r.Number("trickHintFadeTime", data->trickHintFadeTime);
    r.Colour("trickHintColor", data->trickHintColor);
    r.Number("trickFinaliseTime", data->trickFinaliseTime);
    // The references point into the new object, so the nested reader fills it directly. A partly
    // given block keeps the defaults of its other fields.
    if (const auto* board = r.Object("boardSettings")) {
        FieldReader b(*board, "boardSettings.");
        BoardSettings& s = data->boardSettings;
        b.Number("startSpeed", s.startSpeed);
        b.Number("groundSpeed", s.groundSpeed);
        b.Number("overspeedSlope", s.overspeedSlope);
        b.Number("maxOverSpeed", s.maxOverSpeed);
        b.Number("dragModifier", s.dragModifier);
        b.Number("lowSpeedTurn", s.lowSpeedTurn);
        b.Number("highSpeedTurn", s.highSpeedTurn);
        b.Number("maxSpeedSteerDamp", s.maxSpeedSteerDamp);
        b.Number("minSpeedSteerDamp", s.minSpeedSteerDamp);
        b.Number("maxSpeedNoSteerDamp", s.maxSpeedNoSteerDamp);
        b.Number("minSpeedNoSteerDamp", s.minSpeedNoSteerDamp);
        b.Number("maxRollAngle", s.maxRollAngle);
        r.Absorb(b);
    }
    if (const auto* grind = r.Object("grindSettings")) {
        FieldReader g(*grind, "grindSettings.");
        GrindSettings& s = data->grindSettings;
        g.Number("endZone", s.endZone);
        g.Number("snapSpeed", s.snapSpeed);
        g.Number("minSnapDistance", s.minSnapDistance);
        g.Number("maxSnapDistance", s.maxSnapDistance);
        g.Number("snapBelowCutoff", s.snapBelowCutoff);
        g.Number("assistLookAhead", s.assistLookAhead);
        g.Number("assistNearRange", s.assistNearRange);
        g.Number("assistRange", s.assistRange);
        g.Number("assistBelowCutoff", s.assistBelowCutoff);
        g.Number("pathCooldown", s.pathCooldown);
        r.Absorb(g);
    }
    // One test at the end is enough, since a failed reader changes nothing more. The partly filled
    // object is released on return.
    if (!r.ok()) {
        if (reason)
            *reason = r.reason();
        return nullptr;
    }
    return data;
}

std::shared_ptr<const SkateMovementData> SkateMovementData::Load(std::string_view path, std::string* error)
{
    return Cache().Load(path, error);
}

// Does not return null. The two strings are joined as they are, so any separator has to come from
// ResourcePrefix().
std::shared_ptr<const SkateMovementData> SkateMovementData::Default()
{
    if (auto shipped = Load(Global::ResourcePrefix() + RESOURCE_NAME))
        return shipped;
    // Built once, on the first failed load, so later failures share the same object.
    static const std::shared_ptr<const SkateMovementData> defaults = std::make_shared<SkateMovementData>();
    return defaults;
}

} // namespace korvan
