#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/base/SplinePath.h"

namespace engine {

// A path of control points in its object's space (see SplinePath for the
// curve, its parameter and its queries). The world forms go through the
// object's transform; with checkTransformChanges on (the default) every
// world query first looks whether the object has moved, with it off the
// placement is taken when the component wakes and at RefreshTransform(),
// which saves the check for paths that never move.
//
// The path is initialised once it has wakened with at least one point.
class Spline : public Component {
public:
    Spline() = default;

    bool isInitialized() const { return awake_ && path_.IsInitialized(); }

    const std::vector<glm::vec3>& points() const { return points_; }
    void SetPoints(std::vector<glm::vec3> points);
    SplineInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(SplineInterpolation interpolation);
    bool closed() const { return closed_; }
    void SetClosed(bool closed);
    bool checkTransformChanges() const { return checkTransformChanges_; }
    void SetCheckTransformChanges(bool check);
    // Takes the object's current placement for the world forms.
    void RefreshTransform();

    // The curve in local space.
    const SplinePath& path() const { return path_; }
    float length() const { return path_.Length(); }

    // Local-space queries.
    glm::vec3 Interpolate(float tf) const { return path_.Interpolate(tf); }
    glm::vec3 InterpolateFast(float tf) const { return path_.InterpolateFast(tf); }
    glm::quat Orientation(float tf, bool backward = false) const { return path_.Orientation(tf, backward); }
    glm::quat OrientationFast(float tf, bool backward = false) const { return path_.OrientationFast(tf, backward); }
    float TFToDistance(float tf) const { return path_.TFToDistance(tf); }
    float DistanceToTF(float distance) const { return path_.DistanceToTF(distance); }
    glm::vec3 InterpolateByDistance(float distance) const { return path_.InterpolateByDistance(distance); }
    glm::vec3 InterpolateByDistanceFast(float distance) const { return path_.InterpolateByDistanceFast(distance); }
    float GetNearestPointTF(const glm::vec3& localPoint, glm::vec3* nearest = nullptr) const {
        return path_.GetNearestPointTF(localPoint, nearest);
    }
    float GetNearestPointTF(const glm::vec3& localPoint, float aroundTF, float range,
                            glm::vec3* nearest = nullptr) const {
        return path_.GetNearestPointTF(localPoint, aroundTF, range, nearest);
    }

    // World-space queries.
    glm::vec3 InterpolateWorld(float tf);
    glm::vec3 InterpolateFastWorld(float tf);
    glm::vec3 InterpolateByDistanceWorld(float distance);
    // The orientation in world space: the object's rotation times the local one.
    glm::quat OrientationWorld(float tf, bool backward = false);
    float GetNearestPointTFWorld(const glm::vec3& worldPoint, glm::vec3* nearestWorld = nullptr);
    glm::vec3 ToWorld(const glm::vec3& localPoint);
    glm::vec3 ToLocal(const glm::vec3& worldPoint);

    static void RegisterFields(ComponentFields<Spline>& f) {
        f.Field("points", &Spline::points_);
        f.Field("interpolation", &Spline::interpolation_);
        f.Field("closed", &Spline::closed_);
        f.Field("checkTransformChanges", &Spline::checkTransformChanges_);
    }

    void Awake() override;

private:
    void Rebuild();
    void CheckTransform();

    std::vector<glm::vec3> points_;
    SplineInterpolation interpolation_ = SplineInterpolation::CatmullRom;
    bool closed_ = false;
    bool checkTransformChanges_ = true;
    bool awake_ = false;
    SplinePath path_;
    glm::mat4 placedMatrix_{0.0f};
};

} // namespace engine
