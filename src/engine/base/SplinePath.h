#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

namespace engine {

// How a path passes through its control points.
enum class SplineInterpolation {
    // Uniform Catmull-Rom through every control point; an open path's ends
    // are extended linearly.
    CatmullRom = 0,
    // Cubic Bezier: anchor, out-handle, in-handle, anchor, ... (3k + 1 points
    // for an open path, 3k for a closed one; extra trailing points are ignored).
    Bezier = 1,
    // Straight lines between the control points.
    Linear = 2,
};

// A path of control points in an object's space, with its parameterisation
// and the queries the game asks of it.
//
// The curve parameter tf runs from 0 at the first point to 1 at the last and
// is uniform per segment (each segment covers the same share of tf), not per
// length; distances run from 0 to Length(). A table of samples per segment
// (arc length, position, orientation) is rebuilt whenever the points or the
// settings change; it serves distance conversion, the nearest-point search
// and the "fast" variants, which interpolate the table instead of evaluating
// the curve.
//
// Orientations are look rotations along the direction of travel with the
// path's up vector (local +y by default), in the path's local space; the
// world variants put the local-to-world matrix's rotation in front of them.
//
// Degenerate paths are safe: without points nothing is initialised and every
// query returns zero (tf 0, distance 0, the origin, the identity rotation); a
// single point or a path of zero length answers every distance and nearest-
// point query at once with 0 and that point. No query loops on its input:
// every search is bounded, and non-finite parameters and distances are taken
// as 0.
class SplinePath {
public:
    SplinePath() = default;
    explicit SplinePath(std::vector<glm::vec3> points,
                        SplineInterpolation interpolation = SplineInterpolation::CatmullRom,
                        bool closed = false);

    // Settings. Each rebuilds the sample table.
    void SetPoints(std::vector<glm::vec3> points);
    const std::vector<glm::vec3>& Points() const { return points_; }
    void SetInterpolation(SplineInterpolation interpolation);
    SplineInterpolation Interpolation() const { return interpolation_; }
    void SetClosed(bool closed);
    bool IsClosed() const { return closed_; }
    // Reference up of the orientation, in local space (normalised; a zero
    // vector is refused).
    void SetUp(const glm::vec3& up);
    const glm::vec3& Up() const { return up_; }
    // Table samples per segment, 1 to 256 (default 16).
    void SetSamplesPerSegment(int samples);
    int SamplesPerSegment() const { return samplesPerSegment_; }

    // The object space in which the points live (identity by default).
    void SetLocalToWorld(const glm::mat4& localToWorld);
    const glm::mat4& LocalToWorld() const { return localToWorld_; }
    const glm::mat4& WorldToLocal() const { return worldToLocal_; }

    // True once the path has at least one control point.
    bool IsInitialized() const { return !points_.empty(); }
    int SegmentCount() const { return segmentCount_; }
    float Length() const;

    // Local-space position, tangent (unit) and orientation at tf.
    glm::vec3 Interpolate(float tf) const;
    glm::vec3 InterpolateFast(float tf) const;
    glm::vec3 Tangent(float tf) const;
    // Looking along the path, or back along it when `backward`.
    glm::quat Orientation(float tf, bool backward = false) const;
    glm::quat OrientationFast(float tf, bool backward = false) const;
    // Position and orientation from the table in one look-up.
    void PoseFast(float tf, bool backward, glm::vec3& position, glm::quat& rotation) const;

    // Parameter and distance along the path.
    float TFToDistance(float tf) const;
    float DistanceToTF(float distance) const;
    glm::vec3 InterpolateByDistance(float distance) const;
    glm::vec3 InterpolateByDistanceFast(float distance) const;

    // The parameter of the path point nearest to a local-space point, over
    // the whole path; `nearest` receives that point when given.
    float GetNearestPointTF(const glm::vec3& localPoint, glm::vec3* nearest = nullptr) const;
    // The same within [aroundTF - range, aroundTF + range] (wrapping on a
    // closed path): cheaper, and it keeps a follower on its own stretch of a
    // path that crosses or nears itself.
    float GetNearestPointTF(const glm::vec3& localPoint, float aroundTF, float range,
                            glm::vec3* nearest = nullptr) const;

    // World-space forms through the local-to-world matrix.
    glm::vec3 InterpolateWorld(float tf) const;
    glm::vec3 InterpolateFastWorld(float tf) const;
    glm::quat OrientationWorld(float tf, bool backward = false) const;
    float GetNearestPointTFWorld(const glm::vec3& worldPoint, glm::vec3* nearestWorld = nullptr) const;
    glm::vec3 ToWorld(const glm::vec3& localPoint) const;
    glm::vec3 ToLocal(const glm::vec3& worldPoint) const;
    glm::quat WorldRotation() const { return worldRotation_; }

private:
    void Rebuild();
    int ComputeSegmentCount() const;
    // Splits tf into a segment and its local parameter u in [0, 1].
    void Locate(float tf, int& segment, float& u) const;
    float NormaliseTF(float tf) const;
    glm::vec3 SegmentPoint(int segment, float u) const;
    glm::vec3 SegmentDerivative(int segment, float u) const;
    float SegmentArc(int segment, float u0, float u1) const;
    glm::vec3 Derivative(float tf) const;
    glm::quat LookAlong(const glm::vec3& direction, bool backward) const;
    const glm::vec3& Point(int index) const;
    glm::vec3 CatmullRomPoint(int index) const;
    float SearchRange(const glm::vec3& localPoint, size_t firstInterval, size_t intervalCount,
                      glm::vec3* nearest) const;
    size_t SampleIntervalAt(float tf) const;

    std::vector<glm::vec3> points_;
    SplineInterpolation interpolation_ = SplineInterpolation::CatmullRom;
    // What is evaluated: a Bezier path too short for one segment runs linear.
    SplineInterpolation effective_ = SplineInterpolation::CatmullRom;
    bool closed_ = false;
    glm::vec3 up_{0.0f, 1.0f, 0.0f};
    int samplesPerSegment_ = 16;
    glm::mat4 localToWorld_{1.0f};
    glm::mat4 worldToLocal_{1.0f};
    glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    int segmentCount_ = 0;
    // Sample k sits at tf = k / (segments * samplesPerSegment).
    std::vector<float> sampleDistance_;
    std::vector<glm::vec3> samplePosition_;
    std::vector<glm::quat> sampleRotation_;
};

} // namespace engine
