/*
 * Checks the mesh a projector makes by cutting the surfaces below it to its volume. The fixture
 * builds a small floor and a projector looking down on it; a test changes one of them, calls
 * PrepareFrame and reads the result from decal(). The decal is only brought up to date by
 * PrepareFrame, so each change needs another call before it can be seen. Size, texture
 * coordinates, area and winding are then compared with plain geometry.
 */
#include <glm/gtc/quaternion.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"

using namespace engine;

namespace {

class ProjectorTest : public enginetest::EngineFixture {
protected:
    // A 2 × 2 floor at y = 0 whose front faces up (or down).
    MeshRenderer* Floor(bool facingUp = true)
    {
        auto mesh = std::make_shared<Mesh>("Floor");
        mesh->SetVertices({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
        // The order of the corners decides the front. For 0, 2, 1 the cross product of the edges
        // points to +y; swapping the last two turns the face down.
        mesh->SetTriangles(facingUp ? std::vector<uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
        mesh->RecalculateBounds();
        GameObject* go = GameObject::Create("Floor");
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->AddComponent<MeshRenderer>();
    }

    // Two units above the origin, looking straight down over a 1 × 1 square.
    Projector* Shadow()
    {
        GameObject* go = GameObject::Create("Shadow");
        go->transform()->SetPosition({0, 2, 0});
        // A quarter turn about x points the projector's forward axis, +z, at -y.
        go->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
        auto* p = go->AddComponent<Projector>();
        p->orthographic = true;
        // The size is half the height of the volume, so 0.5 gives a square one unit wide.
        p->orthographicSize = 0.5f;
        p->farClipPlane = 5.0f;
        return p;
    }
};

} // namespace

TEST_F(ProjectorTest, DecalIsTheReceiversCutToTheVolumeWithProjectedCoordinates)
{
    Floor();
    Projector* shadow = Shadow();
    shadow->PrepareFrame();
    const Mesh& decal = shadow->decal();
    ASSERT_GT(decal.vertexCount(), 0);
    EXPECT_NEAR(decal.bounds().min().x, -0.5f, 1e-4f);
    EXPECT_NEAR(decal.bounds().max().x, 0.5f, 1e-4f);
    EXPECT_NEAR(decal.bounds().min().z, -0.5f, 1e-4f);
    EXPECT_NEAR(decal.bounds().max().z, 0.5f, 1e-4f);
    EXPECT_NEAR(decal.bounds().center.y, shadow->surfaceOffset, 1e-5f) << "lifted off the floor";
    const glm::vec3 right = shadow->transform()->right();
    const glm::vec3 up = shadow->transform()->up();
    for (int i = 0; i < decal.vertexCount(); ++i) {
        const glm::vec3 p = decal.vertices()[static_cast<size_t>(i)];
        // The projector stands over the origin, so a point's distance along its right axis runs
        // from -0.5 to 0.5. Adding 0.5 gives texture coordinates from 0 to 1.
        EXPECT_NEAR(decal.uv()[static_cast<size_t>(i)].x, glm::dot(p, right) + 0.5f, 1e-4f);
        EXPECT_NEAR(decal.uv()[static_cast<size_t>(i)].y, glm::dot(p, up) + 0.5f, 1e-4f);
    }
    // Area of the cut: one square unit.
    float area = 0.0f;
    const auto& tri = decal.GetIndices(0);
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
        const glm::vec3 a = decal.vertices()[tri[i]];
        // Half the length of this cross product is the triangle's area, and its sign in y tells
        // whether clipping kept the winding.
        const glm::vec3 n = glm::cross(decal.vertices()[tri[i + 1]] - a, decal.vertices()[tri[i + 2]] - a);
        EXPECT_GT(n.y, 0.0f) << "front still up";
        area += glm::length(n) * 0.5f;
    }
    EXPECT_NEAR(area, 1.0f, 1e-4f);

    // Moving the projector rebuilds the decal.
    shadow->transform()->SetPosition({0.75f, 2, 0});
    shadow->PrepareFrame();
    // The volume now covers x from 0.25 to 1.25, but the floor ends at 1.
    EXPECT_NEAR(shadow->decal().bounds().max().x, 1.0f, 1e-4f) << "cut at the floor's edge";
    EXPECT_NEAR(shadow->decal().bounds().min().x, 0.25f, 1e-4f);
}

TEST_F(ProjectorTest, IgnoredLayersFacesTurnedAwayAndFarReceiversGetNothing)
{
    MeshRenderer* floor = Floor();
    floor->gameObject()->SetLayer(9);
    Projector* shadow = Shadow();
    // ignoreLayers is a bit mask, one bit for each layer number.
    shadow->ignoreLayers = 1 << 9;
    shadow->PrepareFrame();
    EXPECT_EQ(shadow->decal().vertexCount(), 0);
    shadow->ignoreLayers = 0;
    shadow->PrepareFrame();
    EXPECT_GT(shadow->decal().vertexCount(), 0);

    // Switched off so that the only active receiver is the one facing down.
    floor->gameObject()->SetActive(false);
    Floor(false);
    shadow->PrepareFrame();
    EXPECT_EQ(shadow->decal().vertexCount(), 0) << "the floor's back is turned to the projector";

    shadow->farClipPlane = 1.0f;
    // This floor faces the projector, so only distance can rule it out: it lies 2 units away with
    // the far plane at 1.
    Floor(true);
    shadow->PrepareFrame();
    EXPECT_EQ(shadow->decal().vertexCount(), 0) << "beyond the far plane";
    EXPECT_EQ(shadow->worldBounds().size(), glm::vec3(0.0f));
}
