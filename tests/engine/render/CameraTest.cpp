// Camera projections and culling, without GL.
#include <glm/geometric.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Light.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Screen.h"

namespace enginetest {
namespace {

// Screen size is global state that cameras without a target texture measure themselves by, so it
// is fixed at 1280 x 720 for each test and reset afterwards. Pixel values expected in the tests
// rest on those numbers.
class CameraTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        engine::Screen::Reset();
    }

    engine::Camera* MakeCamera(const glm::vec3& at, const glm::vec3& look)
    {
        auto* go = engine::GameObject::Create("Camera");
        go->transform()->SetPosition(at);
        // The position has to be set first, because the direction to the looked-at point depends
        // on it.
        go->transform()->LookAt(look);
        return go->AddComponent<engine::Camera>();
    }

    engine::MeshRenderer* MakeProp(const glm::vec3& at, int layer)
    {
        auto* go = engine::GameObject::Create("Prop");
        go->SetLayer(layer);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(cube);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(material);
        return r;
    }

    // All props of a test share this mesh and, unless a test replaces it, this material; that is
    // what allows their draws to be joined into one batch.
    std::shared_ptr<engine::Mesh> cube = engine::Primitives::Cube(1.0f);
    engine::MaterialRef material = std::make_shared<engine::Material>("Lit");
};

// Compares each component on its own, so a failure names the axis that is off. The checks are not
// fatal and the test goes on.
void ExpectVec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(CameraTest, ProjectionRoundTrips)
{
    auto* cam = MakeCamera({3, 2, -10}, {0, 1, 0});
    // On the 1280 x 720 screen this rect starts at pixel (320, 72) and is 640 x 576 in size. Being
    // off the corner and not full size, it exposes a conversion that forgets the offset or the
    // scale.
    cam->rect = {0.25f, 0.1f, 0.5f, 0.8f};
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 4.0f;
        for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(1.5f, -2, 4), glm::vec3(-3, 5, 20)}) {
            // The z of the result carries the distance from the camera, which is what makes the
            // way back to a single world point possible.
            const glm::vec3 screen = cam->WorldToScreenPoint(p);
            ExpectVec(cam->ScreenToWorldPoint(screen), p, 2e-3f);
            const glm::vec3 vp = cam->WorldToViewportPoint(p);
            ExpectVec(cam->ViewportToWorldPoint(vp), p, 2e-3f);
            // The ray through the point's pixel passes through the point.
            const engine::Ray ray = cam->ScreenPointToRay(screen);
            // The length of the point's projection on the ray. GetPoint then gives the point of
            // the ray nearest to p, which equals p only if the ray really passes through it; this
            // needs a direction of unit length.
            const float along = glm::dot(p - ray.origin, ray.direction);
            ExpectVec(ray.GetPoint(along), p, 2e-3f);
        }
    }
    // The centre of the view is the middle of the camera's rect, z its distance.
    cam->orthographic = false;
    const glm::vec3 ahead = cam->transform()->position() + cam->transform()->forward() * 7.0f;
    ExpectVec(cam->WorldToViewportPoint(ahead), {0.5f, 0.5f, 7.0f});
    // Viewport coordinates are relative to the rect and screen coordinates are not: the same point
    // is (0.5, 0.5) above and 320 + 320 = 640 by 72 + 288 = 360 here. The wider tolerance is in
    // pixels.
    ExpectVec(cam->WorldToScreenPoint(ahead), {0.25f * 1280 + 0.5f * 640, 0.1f * 720 + 0.5f * 576, 7.0f}, 0.01f);
    // Right of the camera is right on the screen, up is up.
    const glm::vec3 right = cam->WorldToViewportPoint(ahead + cam->transform()->right());
    const glm::vec3 up = cam->WorldToViewportPoint(ahead + cam->transform()->up());
    EXPECT_GT(right.x, 0.5f);
    EXPECT_GT(up.y, 0.5f);
    // A point behind the camera has a negative distance.
    EXPECT_LT(cam->WorldToViewportPoint(cam->transform()->position() - cam->transform()->forward()).z, 0.0f);
}

TEST_F(CameraTest, FieldOfViewAndTargetSizeShapeTheView)
{
    auto* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam->fieldOfView = 90.0f;
    // At 90° the top edge of the view at distance d is d up.
    EXPECT_NEAR(cam->WorldToViewportPoint({0, 5, 5}).y, 1.0f, 1e-4f);
    // From here on the texture's size replaces the screen's.
    auto rt = std::make_shared<engine::RenderTexture>(200, 100);
    cam->SetTargetTexture(rt);
    EXPECT_EQ(cam->pixelWidth(), 200);
    EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
    // The field of view is vertical, so at distance 5 the half height is still 5 and the half
    // width is 5 * 2 = 10, which puts x = 10 on the right edge.
    EXPECT_NEAR(cam->WorldToViewportPoint({10, 0, 5}).x, 1.0f, 1e-4f);
}

TEST_F(CameraTest, CullingByMaskDistanceAndFrustum)
{
    auto* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    cam->farClipPlane = 500.0f;
    MakeProp({0, 0, 10}, 0);    // seen
    MakeProp({0, 0, -10}, 0);   // behind
    MakeProp({0, 0, 600}, 0);   // past the far plane
    MakeProp({0, 0, 50}, 8);    // layer 8: within 60 m only
    MakeProp({0, 0, 80}, 8);    // too far for layer 8
    MakeProp({0, 0, 20}, 9);    // layer 9 masked out
    // All bits are set except that of layer 9.
    cam->cullingMask = engine::LayerMask(~(1 << 9));
    // One entry per layer. A 0 means no distance of its own, so layer 0 is still seen up to the
    // far plane.
    std::vector<float> d(32, 0.0f);
    d[8] = 60.0f;
    cam->SetLayerCullDistances(d);

    engine::DrawList list;
    engine::DrawBatcher::CullStats stats;
    engine::DrawBatcher::Collect(cam->MakeView(), list, &stats);
    // Considered counts every enabled renderer, including those the mask or a distance then
    // rejects. The two left are the prop at 10 on layer 0 and the one at 50 on layer 8.
    EXPECT_EQ(stats.considered, 6);
    EXPECT_EQ(stats.visible, 2);
    EXPECT_EQ(list.size(), 2u);
    // A disabled renderer is not asked at all.
    MakeProp({0, 0, 5}, 0)->SetEnabled(false);
    list.Clear();
    engine::DrawBatcher::Collect(cam->MakeView(), list, &stats);
    // The same stats object is passed again, so 6 also shows that Collect starts its counts
    // afresh; adding up would give 12.
    EXPECT_EQ(stats.considered, 6);
    // A shorter list of distances leaves the rest at the far plane; negative ones count as 0.
    cam->SetLayerCullDistances({-5.0f, 1.0f});
    EXPECT_EQ(cam->layerCullDistances()[0], 0.0f);
    EXPECT_EQ(cam->layerCullDistances()[1], 1.0f);
    // The 60 set for layer 8 earlier is gone: a new list replaces the old one as a whole.
    EXPECT_EQ(cam->layerCullDistances()[8], 0.0f);
}

TEST_F(CameraTest, BatchesJoinLikeDrawsAndOrderBlendedOnes)
{
    auto* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto glass = std::make_shared<engine::Material>("Transparent");
    for (int i = 0; i < 5; ++i)
        MakeProp({0, 0, 10.0f + static_cast<float>(i)}, 0);
    // Deliberately out of order, so that only sorting can produce 30, 20, 12 below.
    for (float z : {12.0f, 30.0f, 20.0f}) {
        auto* r = MakeProp({1, 0, z}, 0);
        r->SetSharedMaterial(glass);
    }
    engine::DrawList list;
    engine::DrawBatcher::Collect(cam->MakeView(), list);
    // Sorting comes before batching, so that draws with the same mesh and material lie next to
    // each other and the blended ones follow the opaque ones.
    engine::DrawBatcher::Sort(list);
    const auto batches = engine::DrawBatcher::MakeBatches(list);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, 5u);
    EXPECT_FALSE(batches[0].blended);
    // The blended ones: one batch (same mesh and material), far to near.
    EXPECT_EQ(batches[1].count, 3u);
    const auto& recs = list.records();
    // Records 0 to 4 are the opaque props, so the blended ones start at 5. They must run from far
    // to near because blending mixes each surface with what is already drawn behind it.
    EXPECT_GT(recs[5].sortDistance, recs[6].sortDistance);
    EXPECT_GT(recs[6].sortDistance, recs[7].sortDistance);
}

TEST_F(CameraTest, MainCameraAndDepthOrder)
{
    auto* a = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto* b = MakeCamera({0, 0, 0}, {0, 0, 1});
    // Two cameras exist but neither has the tag, and main does not fall back on an untagged one.
    EXPECT_EQ(engine::Camera::main(), nullptr);
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(engine::Camera::main(), b);
    a->depth = 3;
    auto all = engine::Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    // The list is in ascending depth. The first camera was created earlier but now has depth 3, so
    // it comes after the second.
    EXPECT_EQ(all[0], b);
    b->SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), nullptr);
    EXPECT_EQ(engine::Camera::allCameras().size(), 1u);
}

TEST_F(CameraTest, ReleasedTargetLeavesNoCameraPointingAtIt)
{
    auto* a = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto* b = MakeCamera({0, 0, 0}, {0, 0, 1});
    auto rt = std::make_shared<engine::RenderTexture>(64, 64);
    a->SetTargetTexture(rt);
    b->SetTargetTexture(rt);
    ASSERT_EQ(rt->cameras().size(), 2u);
    rt->Release();
    EXPECT_EQ(a->targetTexture(), nullptr);
    EXPECT_EQ(b->targetTexture(), nullptr);
    // Without a target the camera measures itself by the screen again.
    EXPECT_EQ(a->pixelWidth(), 1280);
    // A camera destroyed while drawing into a target is forgotten by it.
    a->SetTargetTexture(rt);
    engine::Object::Destroy(a->gameObject());
    // Runs a frame so that the destruction has been carried out before the target's list is
    // checked.
    Step();
    EXPECT_TRUE(rt->cameras().empty());
}

TEST_F(CameraTest, TemplateFieldsPlaceRenderers)
{
    const auto* type = engine::ComponentRegistry::Find("Camera");
    ASSERT_NE(type, nullptr);
    // Templates set fields by these names, so renaming one would break the documents that use it.
    for (const char* f : {"fieldOfView", "nearClipPlane", "farClipPlane", "cullingMask", "depth", "rect", "layerCullDistances"})
        EXPECT_NE(type->FindField(f), nullptr) << f;
    for (const char* name : {"MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "Light"})
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;

    // A template places a camera, a light and a skinned renderer whose
    // bones are named by path; copies point at their own bones.
    const char* doc = R"({
        "name": "Rider",
        "components": [
            {"type": "SkinnedMeshRenderer", "fields": {
                "bones": ["Hips", "Hips/Spine"], "rootBone": "Hips",
                "materials": [{"shader": "Lit", "color": [1, 0, 0]}, null]}},
            {"type": "Light", "fields": {"intensity": 0.5, "color": "#FF8000"}}
        ],
        "children": [
            {"name": "Hips", "children": [{"name": "Spine"}]},
            {"name": "Eye", "components": [{"type": "Camera", "fields": {
                "fieldOfView": 40, "cullingMask": ["Default"], "depth": 2, "rect": [0, 0, 0.5, 1],
                "layerCullDistances": [0, 50], "clearFlags": 2}}]}
        ]
    })";
    std::string error;
    // The registry lookups above matter here: the type and field names in the document are
    // resolved to components while the template is built.
    engine::GameObject* tpl = engine::Templates::FromJson(nlohmann::ordered_json::parse(doc), "rider", &error);
    ASSERT_NE(tpl, nullptr) << error;
    engine::GameObject* copy = engine::Instantiate(tpl);
    auto* smr = copy->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(smr, nullptr);
    ASSERT_EQ(smr->bones().size(), 2u);
    // Compared with the copy's own children. A bone still pointing into the template would have
    // the same name but be another transform, and would fail.
    EXPECT_EQ(smr->bones()[1].Get(), copy->transform()->Find("Hips/Spine"));
    EXPECT_EQ(smr->rootBone(), copy->transform()->Find("Hips"));
    // The null in the document keeps its slot, so later materials would not move to another index.
    // A color given with three numbers gets an alpha of 1.
    ASSERT_EQ(smr->sharedMaterials().size(), 2u);
    EXPECT_EQ(smr->sharedMaterials()[0]->color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(smr->sharedMaterials()[1], nullptr);
    EXPECT_FLOAT_EQ(copy->GetComponent<engine::Light>()->intensity, 0.5f);
    auto* cam = copy->GetComponentInChildren<engine::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f);
    // The layer name "Default" becomes bit 0, hence 1.
    EXPECT_EQ(cam->cullingMask.value, 1);
    EXPECT_EQ(cam->clearFlags, engine::Camera::ClearFlags::SolidColor);
    EXPECT_EQ(cam->layerCullDistances()[1], 50.0f);
    // Half the screen's width, from the rect's width of 0.5.
    EXPECT_EQ(cam->pixelWidth(), 640);
}

} // namespace
} // namespace enginetest
