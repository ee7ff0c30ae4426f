#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// A chain of quadratic Bezier segments: segment i runs from node i through
// node i's control point to node i + 1. Each segment keeps its closed-form
// length, its frame (binormal), the roll carried across from the segment
// before, and the coefficients of a cubic that maps a fraction of its length
// to a Bezier parameter of nearly even speed.
//
// Node points are in the local space of the spline's object; positions come
// back as world points, directions turned by the object's world rotation.
//
// Templates store the nodes as three parallel lists: "positions",
// "controls" (one per node; the last is not used) and "rolls" (radians;
// missing entries are 0).
class ZindleBezierSpline : public engine::Component {
public:
    struct Node {
        glm::vec3 position{0.0f};
        glm::vec3 ctrlPos{0.0f};
        float roll = 0.0f;
        glm::vec3 binormal{0.0f};
        float length = 0.0f;
        float binormalDiff = 0.0f;
        float t_smooth0 = 0.0f;
        float t_smooth1 = 0.0f;
    };

    std::vector<Node> nodes;
    float totalLength = 0.0f;

    static void RegisterFields(engine::ComponentFields<ZindleBezierSpline>& f)
    {
        f.Field("positions", &ZindleBezierSpline::positions_);
        f.Field("controls", &ZindleBezierSpline::controls_);
        f.Field("rolls", &ZindleBezierSpline::rolls_);
    }

    // Builds the node list from the stored lists (once).
    void Awake() override;

    void Refresh();
    void RefreshSegment(int segment);
    int GetSegmentCount() const { return static_cast<int>(nodes.size()) - 1; }
    std::vector<Node>& GetNodes() { return nodes; }
    float GetLength() const { return totalLength; }

    // The segment and fraction reached by moving `distance` (negative:
    // backwards) from fraction startT of startSegment. A walk over
    // zero-length segments ends (at the end it reaches, or where it
    // started when the whole spline has no length) instead of looping.
    int GetSegmentAtDistance(float distance, float& t, bool wrap, int startSegment, float startT) const;
    float GetSmoothT(int segment, float t) const;

    glm::vec3 GetPosition(int segment, float t) const;
    glm::vec3 GetDerivative(int segment, float t) const;
    glm::vec3 GetTangent(int segment, float t) const;
    glm::vec3 GetBinormal(int segment) const;
    glm::vec3 GetNormal(int segment, float t) const;
    float GetRollAngle(int segment, float t) const;
    glm::quat GetLocalRotation(int segment, float t, float rollAngle) const;
    glm::quat GetRotation(int segment, float t, float rollAngle) const;

    // Appends a node; the spline must hold at least one node already.
    void AddSegment(const glm::vec3& nodePos, const glm::vec3& ctrlPos);
    // Removes `count` nodes from node index `segment` (clipped to the list).
    void RemoveSegments(int segment, int count);

    // Starts the node list with one node (for building a spline in code).
    void SetStart(const glm::vec3& position);

private:
    glm::vec3 LocalDerivative(int segment, float t) const;
    glm::quat WorldRotation() const;

    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> controls_;
    std::vector<float> rolls_;
    bool built_ = false;
};

} // namespace korvan
