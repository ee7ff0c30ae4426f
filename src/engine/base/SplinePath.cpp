/*
 * Evaluates a curve through or along control points, by a parameter tf in [0, 1] that gives each
 * segment an equal share, or by distance along the curve. Changing the points, shape, up vector or
 * sample count runs Rebuild, which fills parallel tables of distance, position and rotation. Exact
 * queries locate a segment and evaluate its polynomial; the Fast ones blend neighbouring table
 * entries. Distance queries and nearest-point searches start from the tables and then refine on
 * the curve. The transform affects only the World methods, so setting it rebuilds nothing.
 */
#include "engine/base/SplinePath.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// Compared with squared lengths, so directions shorter than about 1e-6 count as none.
constexpr float DIRECTION_EPSILON = 1e-12f;

// Five-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<float, 5> GL_NODES = {0.0f, -0.5384693101056831f, 0.5384693101056831f,
                                           -0.9061798459386640f, 0.9061798459386640f};
// The weights add up to 2, the width of [-1, 1], so a constant speed integrates exactly.
constexpr std::array<float, 5> GL_WEIGHTS = {0.5688888888888889f, 0.4786286704993665f,
                                             0.4786286704993665f, 0.2369268850561891f,
                                             0.2369268850561891f};

// NaN becomes 0, since std::max returns its first argument when the comparison fails.
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

float SegmentDistanceSquared(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float t = 0.0f;
    // A chord of no length is treated as the point a, which avoids dividing by zero.
    if (len2 > 0.0f) {
        t = Clamp01(glm::dot(p - a, ab) / len2);
    }
    const glm::vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

// Builds an orthonormal frame whose +Z is forward. Forward must not be zero; Rebuild and the
// callers of LookAlong see to that beforehand.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    forward = glm::normalize(forward);
    glm::vec3 right = glm::cross(up, forward);
    if (glm::dot(right, right) < 1e-10f) {
        // Looking along the up vector: any right axis perpendicular to forward.
        const glm::vec3 helper = std::abs(forward.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        // The helper is chosen well away from forward, so this cross product cannot vanish as
        // well.
        right = glm::cross(helper, forward);
    }
    right = glm::normalize(right);
    const glm::vec3 trueUp = glm::cross(forward, right);
    glm::mat3 m(right, trueUp, forward);
    return glm::normalize(glm::quat_cast(m));
}

// Multiplied on the right, it turns within the path's own frame: the facing reverses while the up
// axis stays.
const glm::quat HALF_TURN_ABOUT_UP = glm::angleAxis(3.14159265358979f, glm::vec3(0, 1, 0));

} // namespace

SplinePath::SplinePath(std::vector<glm::vec3> points, SplineInterpolation interpolation, bool closed)
    : points_(std::move(points)), interpolation_(interpolation), closed_(closed) {
    Rebuild();
}

void SplinePath::SetPoints(std::vector<glm::vec3> points) {
    points_ = std::move(points);
    Rebuild();
}

void SplinePath::SetInterpolation(SplineInterpolation interpolation) {
    interpolation_ = interpolation;
    Rebuild();
}

void SplinePath::SetClosed(bool closed) {
    closed_ = closed;
    Rebuild();
}

void SplinePath::SetUp(const glm::vec3& up) {
    // Written as a negated test so that NaN is rejected too. A refused vector leaves the old up
    // and the tables untouched.
    if (!(glm::dot(up, up) > 0.0f) || !std::isfinite(up.x) || !std::isfinite(up.y) || !std::isfinite(up.z)) {
        return;
    }
    up_ = glm::normalize(up);
    Rebuild();
}

void SplinePath::SetSamplesPerSegment(int samples) {
    // At least one sample is needed, because Rebuild divides by this count.
    samplesPerSegment_ = std::clamp(samples, 1, 256);
    Rebuild();
}

void SplinePath::SetLocalToWorld(const glm::mat4& localToWorld) {
    localToWorld_ = localToWorld;
    worldToLocal_ = glm::inverse(localToWorld);
    glm::vec3 x(localToWorld[0]);
    glm::vec3 y(localToWorld[1]);
    glm::vec3 z(localToWorld[2]);
    if (glm::dot(x, x) > 0.0f && glm::dot(y, y) > 0.0f && glm::dot(z, z) > 0.0f) {
        // Normalising the axes takes the scale out, leaving a pure rotation for OrientationWorld.
        // An axis of no length cannot be normalised, hence the identity in the other branch.
        worldRotation_ = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(x), glm::normalize(y), glm::normalize(z))));
    } else {
        worldRotation_ = glm::quat(1, 0, 0, 0);
    }
}

// Reads effective_, so Rebuild must settle that first. Bezier segments share their end points: 7
// open points make (7 - 1) / 3 = 2 segments, and 6 closed ones make 6 / 3 = 2. Otherwise a closed
// path has one more segment than an open one, leading back to the start.
int SplinePath::ComputeSegmentCount() const {
    const int n = static_cast<int>(points_.size());
    if (n < 2) {
        return 0;
    }
    if (effective_ == SplineInterpolation::Bezier) {
        return closed_ ? n / 3 : (n - 1) / 3;
    }
    return closed_ ? n : n - 1;
}

const glm::vec3& SplinePath::Point(int index) const {
    const int n = static_cast<int>(points_.size());
    // The second modulo handles negative indices: with 5 points, -1 becomes 4. The path must have
    // points.
    return points_[static_cast<size_t>(((index % n) + n) % n)];
}

// Supplies the neighbours a Catmull-Rom segment needs beyond its own ends. An open path mirrors
// its second point through the end: points at 0 and 10 get a neighbour at -10. At least two points
// are needed.
glm::vec3 SplinePath::CatmullRomPoint(int index) const {
    const int n = static_cast<int>(points_.size());
    if (closed_) {
        return Point(index);
    }
    if (index < 0) {
        return points_[0] * 2.0f - points_[1];
    }
    if (index >= n) {
        return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
    }
    return points_[static_cast<size_t>(index)];
}

glm::vec3 SplinePath::SegmentPoint(int segment, float u) const {
    switch (effective_) {
    case SplineInterpolation::Linear: {
        const glm::vec3& a = Point(segment);
        const glm::vec3& b = Point(segment + 1);
        return a + (b - a) * u;
    }
    case SplineInterpolation::Bezier: {
        const glm::vec3& b0 = Point(segment * 3);
        const glm::vec3& b1 = Point(segment * 3 + 1);
        const glm::vec3& b2 = Point(segment * 3 + 2);
        const glm::vec3& b3 = Point(segment * 3 + 3);
        const float v = 1.0f - u;
        return b0 * (v * v * v) + b1 * (3.0f * v * v * u) + b2 * (3.0f * v * u * u) + b3 * (u * u * u);
    }
    case SplineInterpolation::CatmullRom:
    default: {
        const glm::vec3 p0 = CatmullRomPoint(segment - 1);
        const glm::vec3 p1 = CatmullRomPoint(segment);
        const glm::vec3 p2 = CatmullRomPoint(segment + 1);
        const glm::vec3 p3 = CatmullRomPoint(segment + 2);
        const float u2 = u * u;
        const float u3 = u2 * u;
        return 0.5f * (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
                       (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3);
    }
    }
}

// The rate of change per unit of u within the segment, not a unit vector. Its length is the speed
// that SegmentArc integrates and DistanceToTF divides by. It must match SegmentPoint case by case,
// or distances and positions drift apart.
glm::vec3 SplinePath::SegmentDerivative(int segment, float u) const {
    switch (effective_) {
    case SplineInterpolation::Linear:
        return Point(segment + 1) - Point(segment);
    case SplineInterpolation::Bezier: {
        const glm::vec3& b0 = Point(segment * 3);
        const glm::vec3& b1 = Point(segment * 3 + 1);
        const glm::vec3& b2 = Point(segment * 3 + 2);
        const glm::vec3& b3 = Point(segment * 3 + 3);
        const float v = 1.0f - u;
        return (b1 - b0) * (3.0f * v * v) + (b2 - b1) * (6.0f * v * u) + (b3 - b2) * (3.0f * u * u);
    }
    case SplineInterpolation::CatmullRom:
    default: {
        const glm::vec3 p0 = CatmullRomPoint(segment - 1);
        const glm::vec3 p1 = CatmullRomPoint(segment);
        const glm::vec3 p2 = CatmullRomPoint(segment + 1);
        const glm::vec3 p3 = CatmullRomPoint(segment + 2);
        return 0.5f * ((p2 - p0) + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (2.0f * u) +
                       (p1 * 3.0f - p0 - p2 * 3.0f + p3) * (3.0f * u * u));
    }
    }
}

// Arc length between two parameters of one segment, by integrating the speed at five points. An
// empty, reversed or NaN interval gives 0.
float SplinePath::SegmentArc(int segment, float u0, float u1) const {
    if (!(u1 > u0)) {
        return 0.0f;
    }
    const float half = 0.5f * (u1 - u0);
    const float mid = 0.5f * (u1 + u0);
    float sum = 0.0f;
    for (size_t i = 0; i < GL_NODES.size(); ++i) {
        // Maps a node from [-1, 1] to [u0, u1]; the final multiplication by half scales the sum to
        // match.
        sum += GL_WEIGHTS[i] * glm::length(SegmentDerivative(segment, mid + half * GL_NODES[i]));
    }
    return sum * half;
}

// Refills all the derived state. The tables hold segmentCount_ × samplesPerSegment_ + 1 entries,
// and entry segment × samplesPerSegment_ + j belongs to u = j / samplesPerSegment_. The distance
// lookups depend on this layout, and the search on distances that never decrease.
void SplinePath::Rebuild() {
    effective_ = interpolation_;
    if (effective_ == SplineInterpolation::Bezier) {
        const size_t n = points_.size();
        const bool enough = closed_ ? n >= 3 : n >= 4;
        if (!enough) {
            // Too few points for one cubic: the path is drawn as straight lines, while
            // interpolation_ keeps the request for when points are added.
            effective_ = SplineInterpolation::Linear;
        }
    }
    segmentCount_ = ComputeSegmentCount();
    sampleDistance_.clear();
    samplePosition_.clear();
    sampleRotation_.clear();
    if (points_.empty()) {
        return;
    }
    if (segmentCount_ == 0) {
        // A lone point still gets one sample, facing +Z, so that length and orientation queries
        // have something to read.
        sampleDistance_.push_back(0.0f);
        samplePosition_.push_back(points_[0]);
        sampleRotation_.push_back(LookAlong(glm::vec3(0, 0, 1), false));
        return;
    }
    const int s = samplesPerSegment_;
    const size_t total = static_cast<size_t>(segmentCount_) * static_cast<size_t>(s) + 1;
    sampleDistance_.reserve(total);
    samplePosition_.reserve(total);
    std::vector<glm::vec3> directions;
    directions.reserve(total);

    float distance = 0.0f;
    sampleDistance_.push_back(0.0f);
    samplePosition_.push_back(SegmentPoint(0, 0.0f));
    directions.push_back(SegmentDerivative(0, 0.0f));
    for (int seg = 0; seg < segmentCount_; ++seg) {
        for (int j = 0; j < s; ++j) {
            const float u0 = static_cast<float>(j) / static_cast<float>(s);
            const float u1 = static_cast<float>(j + 1) / static_cast<float>(s);
            distance += SegmentArc(seg, u0, u1);
            sampleDistance_.push_back(distance);
            samplePosition_.push_back(SegmentPoint(seg, u1));
            // A joint is stored once, as the end of the earlier segment. At a corner of a linear
            // path it therefore carries the incoming direction.
            directions.push_back(SegmentDerivative(seg, u1));
        }
    }

    // Directions where the curve stops (repeated points) borrow the nearest
    // real direction, so that orientations stay defined everywhere.
    for (size_t k = 0; k < total; ++k) {
        // First choice for a stalled sample is the chord to the next one, since it follows the
        // curve locally.
        if (glm::dot(directions[k], directions[k]) <= DIRECTION_EPSILON && k + 1 < total) {
            const glm::vec3 chord = samplePosition_[k + 1] - samplePosition_[k];
            if (glm::dot(chord, chord) > DIRECTION_EPSILON) {
                directions[k] = chord;
            }
        }
    }
    // Next, the last real direction is carried forwards. Stalled samples at the very start have
    // nothing before them and are left for the backward pass.
    glm::vec3 last(0.0f);
    for (size_t k = 0; k < total; ++k) {
        if (glm::dot(directions[k], directions[k]) > DIRECTION_EPSILON) {
            last = directions[k];
        } else if (glm::dot(last, last) > 0.0f) {
            directions[k] = last;
        }
    }
    // The backward pass fills that leading run from the first real direction. If all points
    // coincide, there is none and +Z is used, so LookAlong below gets no zero vector.
    last = glm::vec3(0.0f);
    for (size_t k = total; k-- > 0;) {
        if (glm::dot(directions[k], directions[k]) > DIRECTION_EPSILON) {
            last = directions[k];
        } else {
            directions[k] = glm::dot(last, last) > 0.0f ? last : glm::vec3(0, 0, 1);
        }
    }
    sampleRotation_.reserve(total);
    for (size_t k = 0; k < total; ++k) {
        sampleRotation_.push_back(LookAlong(directions[k], false));
    }
}

float SplinePath::Length() const { return sampleDistance_.empty() ? 0.0f : sampleDistance_.back(); }

float SplinePath::NormaliseTF(float tf) const {
    if (!std::isfinite(tf)) {
        return 0.0f;
    }
    // Closed paths wrap: 1.25 becomes 0.25 and -0.25 becomes 0.75. Exactly 1 is kept as the end of
    // the loop instead of turning into 0. Open paths clamp.
    if (closed_ && (tf < 0.0f || tf > 1.0f)) {
        tf -= std::floor(tf);
    }
    return Clamp01(tf);
}

void SplinePath::Locate(float tf, int& segment, float& u) const {
    const float x = NormaliseTF(tf) * static_cast<float>(segmentCount_);
    // At tf = 1 the product equals segmentCount_, which is no segment. The limit turns it into the
    // last segment with u = 1: of 4 segments, 4.0 gives segment 3, while tf = 0.6 gives 2.4,
    // segment 2 and u = 0.4.
    segment = std::min(static_cast<int>(std::floor(x)), segmentCount_ - 1);
    segment = std::max(segment, 0);
    u = Clamp01(x - static_cast<float>(segment));
}

glm::vec3 SplinePath::Interpolate(float tf) const {
    if (points_.empty()) {
        return glm::vec3(0.0f);
    }
    if (segmentCount_ == 0) {
        return points_[0];
    }
    int segment = 0;
    float u = 0.0f;
    Locate(tf, segment, u);
    return SegmentPoint(segment, u);
}

// Needs at least two samples, so callers deal with empty and single-point paths first. Samples are
// evenly spaced in tf, which is why a multiplication finds the interval without a search.
size_t SplinePath::SampleIntervalAt(float tf) const {
    const size_t intervals = sampleDistance_.size() - 1;
    const float x = NormaliseTF(tf) * static_cast<float>(intervals);
    return std::min(static_cast<size_t>(std::max(0.0f, std::floor(x))), intervals - 1);
}

glm::vec3 SplinePath::InterpolateFast(float tf) const {
    if (points_.empty()) {
        return glm::vec3(0.0f);
    }
    if (segmentCount_ == 0) {
        return points_[0];
    }
    const size_t intervals = sampleDistance_.size() - 1;
    const float x = NormaliseTF(tf) * static_cast<float>(intervals);
    const size_t k = SampleIntervalAt(tf);
    const float f = Clamp01(x - static_cast<float>(k));
    // The result lies on the chord between two samples, slightly off a curved path; more samples
    // per segment bring it closer.
    return samplePosition_[k] + (samplePosition_[k + 1] - samplePosition_[k]) * f;
}

// The rate is per unit of u in the located segment; multiplied by segmentCount_ it would be per
// unit of tf. It may be zero at repeated points, so Tangent and Orientation test it before use.
glm::vec3 SplinePath::Derivative(float tf) const {
    if (segmentCount_ == 0) {
        return glm::vec3(0.0f);
    }
    int segment = 0;
    float u = 0.0f;
    Locate(tf, segment, u);
    return SegmentDerivative(segment, u);
}

glm::vec3 SplinePath::Tangent(float tf) const {
    if (points_.empty()) {
        return glm::vec3(0, 0, 1);
    }
    const glm::vec3 d = Derivative(tf);
    if (glm::dot(d, d) > DIRECTION_EPSILON) {
        return glm::normalize(d);
    }
    // Where the curve stalls, the table still has a direction borrowed by Rebuild.
    return OrientationFast(tf) * glm::vec3(0, 0, 1);
}

glm::quat SplinePath::LookAlong(const glm::vec3& direction, bool backward) const {
    const glm::quat q = LookRotation(direction, up_);
    return backward ? q * HALF_TURN_ABOUT_UP : q;
}

glm::quat SplinePath::Orientation(float tf, bool backward) const {
    if (points_.empty()) {
        return glm::quat(1, 0, 0, 0);
    }
    const glm::vec3 d = Derivative(tf);
    if (glm::dot(d, d) > DIRECTION_EPSILON) {
        return LookAlong(d, backward);
    }
    return OrientationFast(tf, backward);
}

glm::quat SplinePath::OrientationFast(float tf, bool backward) const {
    if (points_.empty()) {
        return glm::quat(1, 0, 0, 0);
    }
    glm::quat q;
    // A single-point path has one rotation and no interval to blend over.
    if (sampleRotation_.size() == 1) {
        q = sampleRotation_[0];
    } else {
        const size_t intervals = sampleDistance_.size() - 1;
        const float x = NormaliseTF(tf) * static_cast<float>(intervals);
        const size_t k = SampleIntervalAt(tf);
        q = glm::slerp(sampleRotation_[k], sampleRotation_[k + 1], Clamp01(x - static_cast<float>(k)));
    }
    // The table stores forward-facing rotations only, so the half turn is added after blending.
    return backward ? q * HALF_TURN_ABOUT_UP : q;
}

void SplinePath::PoseFast(float tf, bool backward, glm::vec3& position, glm::quat& rotation) const {
    position = InterpolateFast(tf);
    rotation = OrientationFast(tf, backward);
}

float SplinePath::TFToDistance(float tf) const {
    if (segmentCount_ == 0) {
        return 0.0f;
    }
    int segment = 0;
    float u = 0.0f;
    Locate(tf, segment, u);
    const int s = samplesPerSegment_;
    // The limit keeps u = 1 in the segment's last interval. With 10 samples per segment, segment 2
    // and u = 0.37 give j = 3 and k = 23, leaving only the arc from 0.3 to 0.37 to integrate.
    const int j = std::min(static_cast<int>(std::floor(u * static_cast<float>(s))), s - 1);
    const size_t k = static_cast<size_t>(segment) * static_cast<size_t>(s) + static_cast<size_t>(j);
    const float d = sampleDistance_[k] + SegmentArc(segment, static_cast<float>(j) / static_cast<float>(s), u);
    // The partial arc is summed separately from the table and may round to just over the total.
    return std::min(d, Length());
}

// The inverse of TFToDistance. The table narrows the answer to one sample interval, then the curve
// is solved for the exact parameter. Closed paths wrap the distance and open ones clamp it; a path
// without length, or a distance that is not finite, gives 0.
float SplinePath::DistanceToTF(float distance) const {
    const float length = Length();
    if (segmentCount_ == 0 || !(length > 0.0f) || !std::isfinite(distance)) {
        return 0.0f;
    }
    if (closed_ && (distance < 0.0f || distance > length)) {
        distance -= std::floor(distance / length) * length;
    }
    distance = std::min(length, std::max(0.0f, distance));

    const auto it = std::upper_bound(sampleDistance_.begin(), sampleDistance_.end(), distance);
    // The last sample at or before the distance. With repeated distances this skips past the run
    // of equal entries. At the full length the search returns the end, so the next line steps back
    // to the last interval.
    size_t k = it == sampleDistance_.begin() ? 0 : static_cast<size_t>(it - sampleDistance_.begin()) - 1;
    k = std::min(k, sampleDistance_.size() - 2);
    const float d0 = sampleDistance_[k];
    const float d1 = sampleDistance_[k + 1];
    const int s = samplesPerSegment_;
    // Undoes the table layout: with 10 samples per segment, k = 23 is segment 2, j = 3, covering u
    // from 0.3 to 0.4.
    const int segment = static_cast<int>(k / static_cast<size_t>(s));
    const int j = static_cast<int>(k % static_cast<size_t>(s));
    const float uStart = static_cast<float>(j) / static_cast<float>(s);
    const float uEnd = static_cast<float>(j + 1) / static_cast<float>(s);
    float u = uStart;
    if (d1 - d0 > 0.0f) {
        // Newton on the arc length inside the sample interval, kept in a
        // shrinking bracket (bisection when a step leaves it).
        float lo = uStart;
        float hi = uEnd;
        // First guess as if the speed were constant across the interval, which is already exact
        // for straight segments.
        u = uStart + (uEnd - uStart) * Clamp01((distance - d0) / (d1 - d0));
        const float tolerance = 1e-6f * std::max(1.0f, length);
        for (int iteration = 0; iteration < 12; ++iteration) {
            // Positive when u lies too far along. Arc length cannot fall as u grows, so the sign
            // tells which end of the bracket to move.
            const float f = d0 + SegmentArc(segment, uStart, u) - distance;
            if (std::abs(f) <= tolerance) {
                break;
            }
            if (f > 0.0f) {
                hi = u;
            } else {
                lo = u;
            }
            const float slope = glm::length(SegmentDerivative(segment, u));
            // Arc length grows at the speed of the curve, so error divided by speed is the Newton
            // step. Where the curve stalls there is no usable slope and the bracket is halved.
            float next = slope > 0.0f ? u - f / slope : 0.5f * (lo + hi);
            // Negated so that a NaN step also falls back to bisection.
            if (!(next > lo && next < hi)) {
                next = 0.5f * (lo + hi);
            }
            u = next;
        }
    }
    return Clamp01((static_cast<float>(segment) + u) / static_cast<float>(segmentCount_));
}

glm::vec3 SplinePath::InterpolateByDistance(float distance) const { return Interpolate(DistanceToTF(distance)); }

glm::vec3 SplinePath::InterpolateByDistanceFast(float distance) const {
    if (points_.empty()) {
        return glm::vec3(0.0f);
    }
    const float length = Length();
    if (segmentCount_ == 0 || !(length > 0.0f) || !std::isfinite(distance)) {
        // Without a usable distance the path's start is returned, matching the 0 that DistanceToTF
        // gives.
        return samplePosition_[0];
    }
    if (closed_ && (distance < 0.0f || distance > length)) {
        distance -= std::floor(distance / length) * length;
    }
    distance = std::min(length, std::max(0.0f, distance));
    const auto it = std::upper_bound(sampleDistance_.begin(), sampleDistance_.end(), distance);
    size_t k = it == sampleDistance_.begin() ? 0 : static_cast<size_t>(it - sampleDistance_.begin()) - 1;
    k = std::min(k, sampleDistance_.size() - 2);
    const float span = sampleDistance_[k + 1] - sampleDistance_[k];
    // Interpolates by distance between two samples, without the integration and Newton steps of
    // the exact version. Coinciding samples have no span, so the first is used.
    const float f = span > 0.0f ? Clamp01((distance - sampleDistance_[k]) / span) : 0.0f;
    return samplePosition_[k] + (samplePosition_[k + 1] - samplePosition_[k]) * f;
}

// Finds the closest point within count sample intervals from first, in two stages: chords give a
// shortlist, then the curve itself is searched around each entry. On a closed path the stretch may
// run past the last interval, so positions stay unwrapped until the end. The caller must ensure
// that the path has a segment.
float SplinePath::SearchRange(const glm::vec3& p, size_t first, size_t count, glm::vec3* nearest) const {
    const size_t intervals = sampleDistance_.size() - 1;
    const float step = 1.0f / static_cast<float>(intervals);
    // Unwrapped tf limits of the searched stretch.
    const float rangeLo = static_cast<float>(first) * step;
    const float rangeHi = static_cast<float>(first + count) * step;

    // The three intervals whose chords come closest are refined on the curve.
    struct Candidate {
        float d2;
        size_t k;
    };
    std::array<Candidate, 3> best{};
    size_t bestCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t unwrapped = first + i;
        // Only the table access wraps; the shortlist keeps the unwrapped index so that its tf
        // stays inside the searched limits.
        const size_t k = unwrapped % intervals;
        const float d2 = SegmentDistanceSquared(p, samplePosition_[k], samplePosition_[k + 1]);
        // Insert into the short list, kept nearest first.
        size_t slot = bestCount < best.size() ? bestCount : best.size();
        while (slot > 0 && d2 < best[slot - 1].d2) {
            --slot;
        }
        // The list is full and this chord is no closer than its third entry.
        if (slot >= best.size()) {
            continue;
        }
        // Shifts the farther entries down from the back, dropping the third when the list is full.
        for (size_t j = std::min(bestCount, best.size() - 1); j > slot; --j) {
            best[j] = best[j - 1];
        }
        best[slot] = {d2, unwrapped};
        bestCount = std::min(bestCount + 1, best.size());
    }

    // Squared distance from p to the curve. Interpolate wraps t above 1 on closed paths, so
    // unwrapped values can be passed in.
    auto distanceAt = [&](float t) {
        const glm::vec3 d = Interpolate(t) - p;
        return glm::dot(d, d);
    };
    float bestTF = rangeLo;
    float bestD2 = distanceAt(rangeLo);
    constexpr float GOLDEN = 0.6180339887f;
    for (size_t c = 0; c < bestCount; ++c) {
        const float centre = static_cast<float>(best[c].k) * step;
        // The index marks the interval's start, so this window covers the interval and one
        // neighbour on either side, cut to the range. The neighbours matter because the curve's
        // nearest point can lie beyond the end of the nearest chord.
        float a = std::max(rangeLo, centre - step);
        float b = std::min(rangeHi, centre + 2.0f * step);
        float x1 = b - GOLDEN * (b - a);
        float x2 = a + GOLDEN * (b - a);
        float f1 = distanceAt(x1);
        float f2 = distanceAt(x2);
        // Golden-section search: each pass drops the worse side, shrinks the window to 0.618 of
        // its width and reuses one of the two inner values. The pass limit ends it where float
        // spacing near tf = 1 or above keeps the window from getting under 1e-7.
        for (int iteration = 0; iteration < 40 && b - a > 1e-7f; ++iteration) {
            if (f1 < f2) {
                b = x2;
                x2 = x1;
                f2 = f1;
                x1 = b - GOLDEN * (b - a);
                f1 = distanceAt(x1);
            } else {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + GOLDEN * (b - a);
                f2 = distanceAt(x2);
            }
        }
        // The window's ends are tried as well, since the minimum may sit on the edge of the range.
        for (float t : {a, b, 0.5f * (a + b)}) {
            const float f = distanceAt(t);
            if (f < bestD2) {
                bestD2 = f;
                bestTF = t;
            }
        }
    }
    // The start of the range was the initial best; its end is checked here, so neither can be
    // missed.
    const float ends[] = {rangeHi};
    for (float t : ends) {
        const float f = distanceAt(t);
        if (f < bestD2) {
            bestD2 = f;
            bestTF = t;
        }
    }
    // Brings an answer beyond the seam of a closed path back into [0, 1].
    const float tf = NormaliseTF(closed_ && bestTF > 1.0f ? bestTF - std::floor(bestTF) : bestTF);
    if (nearest != nullptr) {
        *nearest = Interpolate(tf);
    }
    return tf;
}

float SplinePath::GetNearestPointTF(const glm::vec3& localPoint, glm::vec3* nearest) const {
    if (points_.empty()) {
        if (nearest != nullptr) {
            *nearest = glm::vec3(0.0f);
        }
        return 0.0f;
    }
    // With no extent, every tf names the same place, so the first point answers.
    if (segmentCount_ == 0 || !(Length() > 0.0f)) {
        if (nearest != nullptr) {
            *nearest = points_[0];
        }
        return 0.0f;
    }
    return SearchRange(localPoint, 0, sampleDistance_.size() - 1, nearest);
}

// Searches only near a known position, which costs less than the full scan and can avoid jumping
// to another stretch that passes close by. Range is a half-width in tf; once it covers the whole
// path, or is not finite, the full search runs.
float SplinePath::GetNearestPointTF(const glm::vec3& localPoint, float aroundTF, float range,
                                    glm::vec3* nearest) const {
    if (points_.empty() || segmentCount_ == 0 || !(Length() > 0.0f) || !std::isfinite(range) ||
        (closed_ && range >= 0.5f) || (!closed_ && range >= 1.0f)) {
        return GetNearestPointTF(localPoint, nearest);
    }
    range = std::max(0.0f, range);
    aroundTF = NormaliseTF(aroundTF);
    const size_t intervals = sampleDistance_.size() - 1;
    const float scale = static_cast<float>(intervals);
    float lo = (aroundTF - range) * scale;
    float hi = (aroundTF + range) * scale;
    if (closed_) {
        // Shift into non-negative unwrapped interval indices.
        const float shift = lo < 0.0f ? scale : 0.0f;
        lo += shift;
        hi += shift;
    } else {
        lo = std::max(0.0f, lo);
        hi = std::min(scale, hi);
    }
    // Rounded outwards to whole intervals, so the answer may lie slightly outside the requested
    // range.
    const size_t first = static_cast<size_t>(std::floor(lo));
    size_t last = static_cast<size_t>(std::ceil(hi));
    if (last <= first) {
        last = first + 1;
    }
    if (!closed_) {
        // At the very end of an open path this can leave no interval; SearchRange then checks just
        // the limit, which is the end point.
        last = std::min(last, intervals);
    }
    return SearchRange(localPoint, first, last - first, nearest);
}

glm::vec3 SplinePath::ToWorld(const glm::vec3& localPoint) const {
    // The fourth component of 1 makes the matrix's translation apply to the point.
    return glm::vec3(localToWorld_ * glm::vec4(localPoint, 1.0f));
}

glm::vec3 SplinePath::ToLocal(const glm::vec3& worldPoint) const {
    return glm::vec3(worldToLocal_ * glm::vec4(worldPoint, 1.0f));
}

glm::vec3 SplinePath::InterpolateWorld(float tf) const { return ToWorld(Interpolate(tf)); }

glm::vec3 SplinePath::InterpolateFastWorld(float tf) const { return ToWorld(InterpolateFast(tf)); }

glm::quat SplinePath::OrientationWorld(float tf, bool backward) const {
    // The path's rotation applies first, then the transform's, without its scale.
    return worldRotation_ * Orientation(tf, backward);
}

float SplinePath::GetNearestPointTFWorld(const glm::vec3& worldPoint, glm::vec3* nearestWorld) const {
    glm::vec3 local(0.0f);
    // The search runs and compares distances in local space; the found point is then carried back
    // to world space.
    const float tf = GetNearestPointTF(ToLocal(worldPoint), &local);
    if (nearestWorld != nullptr) {
        *nearestWorld = ToWorld(local);
    }
    return tf;
}

} // namespace engine
