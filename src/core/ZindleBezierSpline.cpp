/*
 * Keeps a chain of quadratic Bezier segments: segment i runs from nodes[i] to nodes[i + 1], bent
 * by nodes[i].ctrlPos. Awake fills the chain from stored arrays, or SetStart followed by
 * AddSegment builds it in code. Refresh and RefreshSegment cache each segment's length, binormal
 * and smoothing factors in its start node, and the queries rely on them, so nodes edited directly
 * need a Refresh. To travel by distance, GetSegmentAtDistance finds the segment and length share,
 * and GetSmoothT turns that share into a curve parameter.
 */
#include "core/ZindleBezierSpline.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/ZindleBezier.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

// Zero or non-finite vectors become zero instead of spreading NaN, so straight segments get a zero
// binormal.
glm::vec3 SafeNormalize(const glm::vec3& v)
{
    const float l = glm::length(v);
    return l > 0.0f && std::isfinite(l) ? v / l : glm::vec3(0.0f);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

void ZindleBezierSpline::Awake()
{
    // SetStart sets this flag too, so a spline begun in code before Awake is not overwritten by
    // the stored arrays.
    if (built_)
        return;
    built_ = true;
    if (positions_.empty())
        return;
    nodes.clear();
    for (size_t i = 0; i < positions_.size(); ++i) {
        Node n;
        n.position = positions_[i];
        // The control and roll arrays may be shorter than the positions; a missing control falls
        // back to the node itself, a missing roll to 0.
        n.ctrlPos = i < controls_.size() ? controls_[i] : positions_[i];
        n.roll = i < rolls_.size() ? rolls_[i] : 0.0f;
        nodes.push_back(n);
    }
    Refresh();
}

// Leaves one node and no segment. AddSegment needs this first node and does nothing on an empty
// chain.
void ZindleBezierSpline::SetStart(const glm::vec3& position)
{
    built_ = true;
    nodes.clear();
    Node n;
    n.position = position;
    n.ctrlPos = position;
    nodes.push_back(n);
    totalLength = 0.0f;
}

void ZindleBezierSpline::Refresh()
{
    totalLength = 0.0f;
    // Ascending order matters: each segment's binormalDiff reads the binormal of the one before.
    for (int i = 0; i < GetSegmentCount(); ++i) {
        RefreshSegment(i);
        totalLength += nodes[i].length;
    }
    if (!nodes.empty()) {
        // The last node starts no segment, so values left from a time when it did are cleared.
        Node& last = nodes.back();
        last.length = 0.0f;
        last.binormal = glm::vec3(0.0f);
        last.binormalDiff = 0.0f;
    }
}

void ZindleBezierSpline::RefreshSegment(int segment)
{
    if (segment < 0 || segment >= GetSegmentCount())
        return;
    Node& n = nodes[segment];
    const Node& next = nodes[segment + 1];
    float l = ZindleBezier::Length(n.position, n.ctrlPos, next.position);
    if (!std::isfinite(l))
        l = glm::length(n.position - next.position);
    n.length = l;
    n.binormal = SafeNormalize(ZindleBezier::Binormal(n.position, n.ctrlPos, next.position));
    if (segment == 0) {
        n.binormalDiff = 0.0f;
    } else {
        // m is at right angles to both the binormal and the start direction, so the atan2 gives
        // the signed angle from this binormal to the previous one, about the direction of travel.
        // Equal binormals give 0; a previous binormal equal to m gives a quarter turn.
        const glm::vec3 m = SafeNormalize(glm::cross(n.binormal, n.ctrlPos - n.position));
        const glm::vec3& p = nodes[segment - 1].binormal;
        n.binormalDiff = std::atan2(glm::dot(p, m), glm::dot(p, n.binormal));
    }
    // The speed at the start is 2 h0 per unit of t, so a slope of l / (2 h0) there makes the
    // smoothed motion start at the average speed l; t_smooth1 does likewise at the end. A straight
    // segment with its control in the middle has h0 = h1 = l / 2, giving 1 and 2, with which
    // GetSmoothT returns t unchanged.
    const float h0 = glm::length(n.ctrlPos - n.position);
    const float h1 = glm::length(next.position - n.ctrlPos);
    n.t_smooth0 = h0 == 0.0f ? 3.0f : 3.0f * Clamp01(l / (6.0f * h0));
    n.t_smooth1 = h1 == 0.0f ? 3.0f : 3.0f * (1.0f - Clamp01(l / (6.0f * h1)));
}

// Walks `distance` from the point at share startT of segment s; t returns the share of the found
// segment's length. With lengths 4 and 6, s = 0, startT = 0.5 and distance 5, d is 7, which leaves
// 3 in segment 1 and t = 0.5. Without wrap the result stops at either end of the spline.
int ZindleBezierSpline::GetSegmentAtDistance(float distance, float& t, bool wrap, int s, float startT) const
{
    const int n = static_cast<int>(nodes.size());
    if (n < 2) {
        t = 0.0f;
        return 0;
    }
    s = std::clamp(s, 0, n - 2);
    auto len = [this](int i) { return nodes[i].length; };
    float d = len(s) * startT + distance;
    // An infinite distance would keep the wrapping loops below running forever.
    if (!std::isfinite(d))
        d = 0.0f;
    if (d >= 0.0f) {
        // Each pass either uses up a segment's length or, past a whole lap
        // of zero length, gives up: a spline without length has nowhere to go.
        int zeroRun = 0;
        // A distance exactly at a segment's end stays in it with t = 1.
        while (d > len(s)) {
            const bool hasNext = s + 1 < n - 1;
            if (!hasNext && !wrap) {
                t = 1.0f;
                return n - 2;
            }
            zeroRun = len(s) > 0.0f ? 0 : zeroRun + 1;
            if (zeroRun > n) {
                t = 0.0f;
                return s;
            }
            d -= len(s);
            s = hasNext ? s + 1 : 0;
        }
    } else {
        int zeroRun = 0;
        // d is negative, so at least one step back is needed. From the start of segment 1,
        // distance -3 with a previous length of 4 gives d = 1 and t = 0.25.
        do {
            s -= 1;
            if (s < 0) {
                if (!wrap) {
                    t = 0.0f;
                    return 0;
                }
                s = n - 2;
            }
            zeroRun = len(s) > 0.0f ? 0 : zeroRun + 1;
            if (zeroRun > n) {
                t = 0.0f;
                return s;
            }
            d += len(s);
        } while (d < 0.0f);
    }
    // A zero-length segment is reached at its start.
    t = len(s) > 0.0f ? d / len(s) : 0.0f;
    return s;
}

float ZindleBezierSpline::GetSmoothT(int segment, float t) const
{
    if (segment < 0 || segment >= static_cast<int>(nodes.size()))
        return t;
    const Node& n = nodes[segment];
    const float u = 1.0f - t;
    // A cubic that is 0 at t = 0 and 1 at t = 1 whatever the factors are, so neighbouring segments
    // still meet.
    return t * t * t + n.t_smooth0 * t * u * u + n.t_smooth1 * t * t * u;
}

glm::quat ZindleBezierSpline::WorldRotation() const
{
    return transform() ? transform()->rotation() : engine::Quaternion::Identity();
}

glm::vec3 ZindleBezierSpline::LocalDerivative(int segment, float t) const
{
    if (segment < 0 || segment >= GetSegmentCount())
        return glm::vec3(0.0f);
    const Node& n = nodes[segment];
    return ZindleBezier::Derivative(n.position, n.ctrlPos, nodes[segment + 1].position, t);
}

glm::vec3 ZindleBezierSpline::GetPosition(int segment, float t) const
{
    if (nodes.empty())
        return transform() ? transform()->position() : glm::vec3(0.0f);
    glm::vec3 local;
    // A segment out of range gives a node's position: the first for negative numbers, the last for
    // large ones.
    if (segment < 0 || segment >= GetSegmentCount()) {
        local = nodes[std::clamp(segment, 0, static_cast<int>(nodes.size()) - 1)].position;
    } else {
        const Node& n = nodes[segment];
        local = ZindleBezier::Compute(n.position, n.ctrlPos, nodes[segment + 1].position, t);
    }
    return transform() ? transform()->TransformPoint(local) : local;
}

glm::vec3 ZindleBezierSpline::GetDerivative(int segment, float t) const
{
    // Only the rotation is applied, so the object's scale does not enter the magnitude.
    return WorldRotation() * LocalDerivative(segment, t);
}

glm::vec3 ZindleBezierSpline::GetTangent(int segment, float t) const { return SafeNormalize(GetDerivative(segment, t)); }

glm::vec3 ZindleBezierSpline::GetBinormal(int segment) const
{
    if (segment < 0 || segment >= static_cast<int>(nodes.size()))
        return glm::vec3(0.0f);
    return WorldRotation() * nodes[segment].binormal;
}

glm::vec3 ZindleBezierSpline::GetNormal(int segment, float t) const
{
    if (segment < 0 || segment >= static_cast<int>(nodes.size()))
        return glm::vec3(0.0f);
    // Zero on a straight segment, whose binormal is zero, and at the last node, which has no
    // derivative.
    return SafeNormalize(WorldRotation() * glm::cross(nodes[segment].binormal, LocalDerivative(segment, t)));
}

float ZindleBezierSpline::GetRollAngle(int segment, float t) const
{
    if (segment < 0 || segment >= GetSegmentCount())
        return 0.0f;
    const float r0 = nodes[segment].roll;
    const float r1 = nodes[segment + 1].roll;
    const float d1 = nodes[segment + 1].binormalDiff;
    const float twoPi = 2.0f * engine::Mathf::PI;
    // Each segment measures roll from its own binormal, so the next node's binormalDiff is added
    // to its roll. Repeat then brings the difference into -PI..PI to turn the shorter way: from 0
    // to 1.5 PI becomes -0.5 PI, so t = 0.5 gives -0.25 PI.
    return r0 + (engine::Mathf::Repeat(r1 + d1 + engine::Mathf::PI - r0, twoPi) - engine::Mathf::PI) * t;
}

glm::quat ZindleBezierSpline::GetLocalRotation(int segment, float t, float rollAngle) const
{
    const glm::vec3 forward = LocalDerivative(segment, t);
    const glm::vec3 up = segment >= 0 && segment < static_cast<int>(nodes.size()) ? nodes[segment].binormal
                                                                                   : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::quat look = glm::length(forward) > 0.0f ? engine::Quaternion::LookRotation(forward, up) : engine::Quaternion::Identity();
    // (0, 0, sin(r/2), cos(r/2)): a roll about the forward axis.
    const glm::quat roll(std::cos(rollAngle * 0.5f), 0.0f, 0.0f, std::sin(rollAngle * 0.5f));
    // The roll stands on the right so that it turns about the curve's own forward axis, not the
    // spline object's.
    return look * roll;
}

glm::quat ZindleBezierSpline::GetRotation(int segment, float t, float rollAngle) const
{
    return WorldRotation() * GetLocalRotation(segment, t, rollAngle);
}

void ZindleBezierSpline::AddSegment(const glm::vec3& nodePos, const glm::vec3& ctrlPos)
{
    if (nodes.empty())
        return;
    // The control point belongs to the segment's start node, which is the old last node. Earlier
    // segments are untouched, so only the new one is measured and added to the total.
    nodes.back().ctrlPos = ctrlPos;
    Node n;
    n.position = nodePos;
    n.ctrlPos = nodePos;
    nodes.push_back(n);
    const int segment = GetSegmentCount() - 1;
    RefreshSegment(segment);
    totalLength += nodes[segment].length;
}

void ZindleBezierSpline::RemoveSegments(int segment, int count)
{
    const int n = static_cast<int>(nodes.size());
    if (segment < 0 || segment >= n || count <= 0)
        return;
    // The count is cut at the end of the chain: with 5 nodes, segment 3 and count 4 remove nodes 3
    // and 4.
    const int end = std::min(n, segment + count);
    nodes.erase(nodes.begin() + segment, nodes.begin() + end);
    // The segment before the gap now ends at a different node and later ones have moved down, so
    // everything is measured again.
    Refresh();
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<ZindleBezierSpline>("ZindleBezierSpline"), true);
}
} // namespace korvan
