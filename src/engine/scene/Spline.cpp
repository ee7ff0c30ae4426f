/*
 * Gives a spline path a place in the world. The component's fields are the source, path_ is the
 * curve built from them, and placedMatrix_ is the object placement last handed to it. World
 * queries pass through CheckTransform first, so a moved object is noticed before path_ answers.
 * Awake builds the path and takes the current placement.
 */
#include "engine/scene/Spline.h"

#include "engine/scene/Transform.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// Registered fields are bound to the members, not to the setters, so values written through them
// reach path_ only by way of Rebuild.
void Spline::Awake() {
    awake_ = true;
    Rebuild();
    RefreshTransform();
}

void Spline::Rebuild() {
    path_ = SplinePath(points_, interpolation_, closed_);
    // The all-zero matrix means that no placement was taken yet; the identity replaces it, as
    // zeros would collapse the curve.
    path_.SetLocalToWorld(placedMatrix_ == glm::mat4(0.0f) ? glm::mat4(1.0f) : placedMatrix_);
}

void Spline::SetPoints(std::vector<glm::vec3> points) {
    points_ = std::move(points);
    path_.SetPoints(points_);
}

void Spline::SetInterpolation(SplineInterpolation interpolation) {
    interpolation_ = interpolation;
    path_.SetInterpolation(interpolation);
}

void Spline::SetClosed(bool closed) {
    closed_ = closed;
    path_.SetClosed(closed);
}

void Spline::SetCheckTransformChanges(bool check) {
    checkTransformChanges_ = check;
    if (check) {
        // Picks up a move made while the check was off.
        CheckTransform();
    }
}

void Spline::RefreshTransform() {
    const Transform* t = transform();
    if (t == nullptr) {
        return;
    }
    placedMatrix_ = t->localToWorldMatrix();
    path_.SetLocalToWorld(placedMatrix_);
}

void Spline::CheckTransform() {
    if (!checkTransformChanges_ || transform() == nullptr) {
        return;
    }
    if (transform()->localToWorldMatrix() != placedMatrix_) {
        RefreshTransform();
    }
}

glm::vec3 Spline::InterpolateWorld(float tf) {
    CheckTransform();
    return path_.InterpolateWorld(tf);
}

glm::vec3 Spline::InterpolateFastWorld(float tf) {
    CheckTransform();
    return path_.InterpolateFastWorld(tf);
}

// The distance runs along the local curve: at uniform scale 2, distance 3 lies 6 world units
// along.
glm::vec3 Spline::InterpolateByDistanceWorld(float distance) {
    CheckTransform();
    return path_.ToWorld(path_.InterpolateByDistance(distance));
}

glm::quat Spline::OrientationWorld(float tf, bool backward) {
    CheckTransform();
    return path_.OrientationWorld(tf, backward);
}

float Spline::GetNearestPointTFWorld(const glm::vec3& worldPoint, glm::vec3* nearestWorld) {
    CheckTransform();
    return path_.GetNearestPointTFWorld(worldPoint, nearestWorld);
}

glm::vec3 Spline::ToWorld(const glm::vec3& localPoint) {
    CheckTransform();
    return path_.ToWorld(localPoint);
}

glm::vec3 Spline::ToLocal(const glm::vec3& worldPoint) {
    CheckTransform();
    return path_.ToLocal(worldPoint);
}

const bool registeredByName = (ComponentRegistry::Register<Spline>("Spline"), true);

} // namespace engine
