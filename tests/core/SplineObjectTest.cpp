// Placement on splines: an object at a parameter or distance of a path, a
// spacer's distances, and the Bezier spline's editing handles.

#include "core/SplineObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "core/SplineObjectSpacer.h"
#include "core/ZindleBezierSpline.h"
#include "core/ZindleBezierSplineHandle.h"
#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"

using korvan::SplineObject;
using korvan::SplineObjectSpacer;

namespace {

class SplineObjectTest : public enginetest::EngineFixture {
protected:
    // A straight path 100 units long along local +z, on an object at
    // (10, 0, 0) turned a quarter about up: it runs along world +x.
    engine::Spline* MakePath()
    {
        engine::GameObject* go = engine::GameObject::Create("Path");
        go->transform()->SetPosition({10.0f, 0.0f, 0.0f});
        go->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
        auto* spline = go->AddComponent<engine::Spline>();
        spline->SetInterpolation(engine::SplineInterpolation::Linear);
        spline->SetPoints({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}});
        spline->RefreshTransform();
        return spline;
    }
};

TEST_F(SplineObjectTest, ParameterByOffsetTypeAndDirection)
{
    engine::Spline* path = MakePath();
    auto* so = engine::GameObject::Create("Node")->AddComponent<SplineObject>();
    so->path = engine::Ref<engine::Spline>(path);
    struct Case {
        SplineObject::OffsetType type;
        float offset;
        bool inverse;
        float tf;
    };
    const Case cases[] = {
        {SplineObject::OffsetType::Distance, 25.0f, false, 0.25f},
        {SplineObject::OffsetType::Distance, 25.0f, true, 0.75f},
        {SplineObject::OffsetType::Normal, 0.3f, false, 0.3f},
        {SplineObject::OffsetType::Normal, 0.3f, true, 0.7f},
        {static_cast<SplineObject::OffsetType>(0), 0.3f, false, 0.0f},
    };
    for (const Case& c : cases) {
        so->offsetType = c.type;
        so->offset = c.offset;
        so->inverse = c.inverse;
        EXPECT_NEAR(so->GetTF(), c.tf, 1e-4f) << static_cast<int>(c.type) << " " << c.offset << " " << c.inverse;
    }
    // A distance needs the path to measure along.
    so->path.Reset();
    so->offsetType = SplineObject::OffsetType::Distance;
    EXPECT_EQ(so->GetTF(), 0.0f);
}

TEST_F(SplineObjectTest, KeepsItsStoredPlaceUntilASettingChanges)
{
    engine::Spline* path = MakePath();
    engine::GameObject* go = engine::GameObject::Create("Node");
    go->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    auto* so = go->AddComponent<SplineObject>();
    so->path = engine::Ref<engine::Spline>(path);
    Step();
    EXPECT_FALSE(so->isDirty());
    EXPECT_EQ(go->transform()->position(), glm::vec3(1.0f, 2.0f, 3.0f));

    // 40 units along the path: world (50, 0, 0), facing world +x.
    so->offset = 40.0f;
    EXPECT_TRUE(so->isDirty());
    Step();
    EXPECT_FALSE(so->isDirty());
    const glm::vec3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 50.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    const glm::vec3 forward = go->transform()->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);

    // Upright: a tilted path's pitch is dropped and the rotation stays a unit one.
    path->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)) *
                                   glm::angleAxis(glm::radians(-30.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    path->RefreshTransform();
    so->useWorldUp = true;
    Step();
    const glm::quat r = go->transform()->rotation();
    EXPECT_NEAR(glm::length(r), 1.0f, 1e-4f);
    const glm::vec3 up = r * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
}

TEST_F(SplineObjectTest, SpacerDistancesAndItsSwitchOffInPlay)
{
    engine::Spline* path = MakePath();
    path->SetCheckTransformChanges(true);
    engine::GameObject* go = engine::GameObject::Create("Bollards");
    go->SetActive(false);
    auto* spacer = go->AddComponent<SplineObjectSpacer>();
    spacer->spline = engine::Ref<engine::Spline>(path);
    spacer->offset = 0.1f;
    spacer->length = 0.8f;
    // Normal values are parameters: 0.1 and 0.8 of 100 units.
    EXPECT_NEAR(spacer->GetOffsetDistance(), 10.0f, 1e-3f);
    EXPECT_NEAR(spacer->GetLengthDistance(), 80.0f, 1e-3f);
    spacer->offsetType = SplineObjectSpacer::OffsetType::Distance;
    spacer->offset = 12.5f;
    EXPECT_EQ(spacer->GetOffsetDistance(), 12.5f);
    EXPECT_EQ(spacer->GetLengthDistance(), 0.8f);
    spacer->offsetType = static_cast<SplineObjectSpacer::OffsetType>(7);
    try {
        spacer->GetOffsetDistance();
        ADD_FAILURE() << "an unknown offset type was measured";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown offset type 7");
    }
    spacer->offsetType = SplineObjectSpacer::OffsetType::Distance;

    // Snapshots: a vector within the engine's tolerance is no change, a new
    // copy under it is.
    spacer->Submit();
    EXPECT_FALSE(spacer->isDirty());
    spacer->worldOffset = glm::vec3(0.0f, 1e-7f, 0.0f);
    EXPECT_FALSE(spacer->isDirty());
    engine::GameObject::Create("Bollard_0", go->transform());
    EXPECT_TRUE(spacer->isDirty());
    spacer->Reposition();
    EXPECT_FALSE(spacer->isDirty());

    // In play the copies are already laid out: the path stops watching its
    // object and the spacer switches itself off.
    go->SetActive(true);
    EXPECT_FALSE(path->checkTransformChanges());
    EXPECT_FALSE(spacer->enabled());
}

TEST_F(SplineObjectTest, HandlesNameTheirNodeAndFindTheirSpline)
{
    auto* spline = engine::GameObject::Create("Loop")->AddComponent<korvan::ZindleBezierSpline>();
    engine::GameObject* h = engine::GameObject::Create("Handle", spline->transform());
    auto* handle = h->AddComponent<korvan::ZindleBezierSplineHandle>();
    for (auto [index, name] : {std::pair{5, "SplineNode[2]"}, std::pair{4, "SplineNode[2]"}, std::pair{0, "SplineNode[0]"},
                               std::pair{-1, "SplineNode[0]"}}) {
        handle->index = index;
        handle->RefreshName();
        EXPECT_EQ(h->name(), name) << index;
    }
    EXPECT_EQ(handle->GetSpline(), spline);
    h->transform()->SetParent(nullptr);
    EXPECT_EQ(handle->GetSpline(), nullptr);
}

} // namespace
