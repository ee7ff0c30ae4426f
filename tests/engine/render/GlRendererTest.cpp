// Scenes drawn off-screen by the GL renderer, checked at sampled pixels.
#include <cmath>

#include <SDL2/SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/Cubemap.h"
#include "engine/render/LensFlare.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/RenderSettings.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/scene/Engine.h"

namespace enginetest {
namespace {

using engine::Color;

class GlRendererTest : public GlFixture {
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        if (IsSkipped())
            return;
        auto& rs = engine::RenderSettings::Current();
        rs.ambientMode = engine::RenderSettings::AmbientMode::Trilight;
        rs.ambientSkyColor = {0, 0, 0, 1};
        rs.ambientEquatorColor = {0, 0, 0, 1};
        rs.ambientGroundColor = {0, 0, 0, 1};
        rs.fog = false;
    }

    engine::Light* AddSun(const glm::vec3& direction, Color color, float intensity = 1.0f)
    {
        auto* go = engine::GameObject::Create("Sun");
        go->transform()->SetForward(direction);
        auto* l = go->AddComponent<engine::Light>();
        l->color = color;
        l->intensity = intensity;
        return l;
    }
};

TEST_F(GlRendererTest, LitCubeTakesSunAndTrilightAmbient)
{
    auto& rs = engine::RenderSettings::Current();
    rs.ambientSkyColor = {0.3f, 0.3f, 0.3f, 1};
    rs.ambientEquatorColor = {0.1f, 0.1f, 0.1f, 1};
    rs.ambientGroundColor = {0.0f, 0.0f, 0.0f, 1};
    // The sun shines forward and 30° down: the front face (normal −z) gets
    // cos 30°, the top face (normal +y) cos 60° = 0.5.
    AddSun(glm::normalize(glm::vec3(0.0f, -std::sin(glm::radians(30.0f)), std::cos(glm::radians(30.0f)))),
           {1, 1, 1, 1}, 1.0f);
    auto* cam = AddCamera({0, 2.5f, -5}, {0, 0, 0}, {0, 0, 1, 1});
    const Color albedo{0.8f, 0.6f, 0.4f, 1};
    AddMesh(engine::Primitives::Cube(2.0f), MakeMaterial("Lit", albedo), {0, 0, 0});
    auto frame = Frame();
    ASSERT_TRUE(frame);

    const float front = 0.1f + std::cos(glm::radians(30.0f));
    const float top = 0.3f + std::cos(glm::radians(60.0f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, -1.0f})), albedo * front, 6.0f / 255));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 1.0f, 0})), albedo * top, 6.0f / 255));
    // Beside the cube: the camera's background.
    EXPECT_TRUE(Near(At(*frame, 2, 2), {0, 0, 1, 1}));

    // The global colour multiplies everything.
    engine::Shader::SetGlobalColor("globalColor", {0.5f, 0.5f, 0.5f, 1});
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, -1.0f})), albedo * front * 0.5f, 6.0f / 255));
}

TEST_F(GlRendererTest, VertexColoursCarryTheBakedLight)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    auto quad = engine::Primitives::Quad(2.0f);
    // Corners: bottom left, top left, top right, bottom right.
    quad->SetColors32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    // A sun shining straight at it changes nothing: the light is baked.
    AddSun({0, 0, 1}, {1, 1, 1, 1}, 1.0f);
    AddMesh(quad, MakeMaterial("VertexLit", {1, 1, 1, 1}), {0, 0, 0});
    auto frame = Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-0.97f, -0.97f, 0})), {1, 0, 0, 1}, 0.1f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-0.97f, 0.97f, 0})), {0, 1, 0, 1}, 0.1f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0.97f, 0.97f, 0})), {0, 0, 1, 1}, 0.1f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0.97f, -0.97f, 0})), {1, 1, 1, 1}, 0.1f));
    // On the diagonal the triangles share, halfway from bottom left to top right.
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, 0})), {0.5f, 0.0f, 0.5f, 1}, 0.04f));
}

TEST_F(GlRendererTest, FogLinearAndExponential)
{
    auto& rs = engine::RenderSettings::Current();
    rs.fog = true;
    rs.fogColor = {0, 1, 0, 1};
    rs.fogMode = engine::RenderSettings::FogMode::Linear;
    rs.fogStartDistance = 0.0f;
    rs.fogEndDistance = 20.0f;
    auto* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = engine::Camera::ClearFlags::Skybox; // no sky set: clears to the fog colour
    AddMesh(engine::Primitives::Quad(2.0f), MakeMaterial("Unlit", {1, 0, 0, 1}), {0, 0, 0});
    auto frame = Frame();
    ASSERT_TRUE(frame);
    // 5 m into a 0..20 m fog: a quarter fogged.
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, 0})), {0.75f, 0.25f, 0, 1}, 0.02f));
    EXPECT_TRUE(Near(At(*frame, 1, 1), {0, 1, 0, 1}));

    rs.fogMode = engine::RenderSettings::FogMode::Exponential;
    rs.fogDensity = 0.1f;
    frame = Frame();
    const float f = std::exp(-0.5f);
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, 0})), {f, 1 - f, 0, 1}, 0.02f));

    rs.fogMode = engine::RenderSettings::FogMode::ExponentialSquared;
    frame = Frame();
    const float f2 = std::exp(-0.25f);
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, 0})), {f2, 1 - f2, 0, 1}, 0.02f));
}

TEST_F(GlRendererTest, SkyboxShowsTheFaceLookedAt)
{
    struct Color32Face {
        uint8_t r, g, b;
    };
    const Color32Face faces[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    auto cube = std::make_shared<engine::Cubemap>(8);
    for (int f = 0; f < 6; ++f)
        cube->SetFacePixels(f, std::vector<engine::Color32>(64, {faces[f].r, faces[f].g, faces[f].b, 255}));
    auto sky = std::make_shared<engine::Material>("Custom/Skybox");
    sky->SetTexture("_Tex", cube);
    engine::RenderSettings::Current().skybox = sky;

    auto* cam = AddCamera({0, 0, 0}, {0, 0, 1});
    cam->clearFlags = engine::Camera::ClearFlags::Skybox;
    struct Case {
        glm::vec3 look;
        int face;
    };
    for (const Case& c : {Case{{0, 0, 1}, 4}, Case{{0, 0, -1}, 5}, Case{{1, 0, 0}, 0}, Case{{-1, 0, 0}, 1},
                          Case{{0, 1, 0.001f}, 2}, Case{{0, -1, 0.001f}, 3}}) {
        cam->transform()->LookAt(c.look);
        auto frame = Frame();
        ASSERT_TRUE(frame);
        const auto& want = faces[c.face];
        EXPECT_TRUE(Near(At(*frame, kWidth / 2, kHeight / 2), {want.r / 255.0f, want.g / 255.0f, want.b / 255.0f, 1}))
            << "looking at face " << c.face;
    }
    // An opaque object stands in front of the sky.
    cam->transform()->LookAt({0, 0, 1});
    AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Unlit", {1, 1, 1, 1}), {0, 0, 3});
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, kWidth / 2, kHeight / 2), {1, 1, 1, 1}));
    engine::RenderSettings::Current().skybox.reset();
}

TEST_F(GlRendererTest, SkinnedMeshBentByABone)
{
    // A bar 2 m wide, 0.5 m tall, from x = −1 to 1; the right half follows bone 1.
    auto mesh = std::make_shared<engine::Mesh>("Bar");
    std::vector<glm::vec3> v;
    std::vector<engine::BoneWeight> w;
    for (int i = 0; i <= 4; ++i) {
        const float x = -1.0f + 0.5f * static_cast<float>(i);
        for (float y : {-0.25f, 0.25f}) {
            v.push_back({x, y, 0});
            engine::BoneWeight bw;
            bw.boneIndex0 = x > 0.01f ? 1 : 0;
            bw.weight0 = 1.0f;
            w.push_back(bw);
        }
    }
    std::vector<uint32_t> tris;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t a = i * 2; // bottom, a + 1 top, a + 2 next bottom
        for (uint32_t k : {a, a + 1, a + 3, a, a + 3, a + 2})
            tris.push_back(k);
    }
    mesh->SetVertices(v);
    mesh->SetTriangles(tris);
    mesh->SetBoneWeights(w);
    mesh->SetBindposes({glm::mat4(1.0f), glm::mat4(1.0f)});
    mesh->RecalculateBounds();

    auto* cam = AddCamera({0, 0, -4}, {0, 0, 0});
    auto* root = engine::GameObject::Create("Skinned");
    auto* b0 = engine::GameObject::Create("Bone0", root->transform());
    auto* b1 = engine::GameObject::Create("Bone1", root->transform());
    auto* smr = root->AddComponent<engine::SkinnedMeshRenderer>();
    smr->SetSharedMesh(mesh);
    smr->SetBones({b0->transform(), b1->transform()});
    smr->SetLocalBounds(engine::Bounds({0, 0, 0}, {6, 6, 6}));
    smr->SetSharedMaterial(MakeMaterial("Unlit", {1, 1, 1, 1}));

    auto frame = Frame();
    ASSERT_TRUE(frame);
    const glm::vec3 right = cam->WorldToScreenPoint({0.75f, 0, 0});
    const glm::vec3 raised = cam->WorldToScreenPoint({0.75f, 1.0f, 0});
    EXPECT_TRUE(Near(At(*frame, right), {1, 1, 1, 1}));
    EXPECT_TRUE(Near(At(*frame, raised), {0, 0, 0, 1}));

    // Bone 1 lifts by 1 m: the right half moves up, the left half stays.
    b1->transform()->SetLocalPosition({0, 1.0f, 0});
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, right), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, raised), {1, 1, 1, 1}));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-0.75f, 0, 0})), {1, 1, 1, 1}));
}

TEST_F(GlRendererTest, CullingMaskAndLayerDistancesHideObjects)
{
    auto* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    auto* near = AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Unlit", {1, 0, 0, 1}), {-1, 0, 0});
    auto* far = AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Unlit", {0, 1, 0, 1}), {1, 0, 10});
    near->gameObject()->SetLayer(8);
    far->gameObject()->SetLayer(9);
    const glm::vec3 pNear = cam->WorldToScreenPoint({-1, 0, 0});
    const glm::vec3 pFar = cam->WorldToScreenPoint({1, 0, 10});

    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, pNear), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, pFar), {0, 1, 0, 1}));

    cam->cullingMask = engine::LayerMask(~(1 << 8));
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, pNear), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, pFar), {0, 1, 0, 1}));

    // Layer 9 drawn only within 12 m: the far quad is 15 m away.
    cam->cullingMask = engine::LayerMask(-1);
    std::vector<float> d(32, 0.0f);
    d[9] = 12.0f;
    cam->SetLayerCullDistances(d);
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, pNear), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, pFar), {0, 0, 0, 1}));
    d[9] = 16.0f;
    cam->SetLayerCullDistances(d);
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, pFar), {0, 1, 0, 1}));
}

TEST_F(GlRendererTest, ManyPropsOfOneKindAreOneDrawCall)
{
    AddCamera({0, 20, -30}, {0, 0, 0});
    auto cube = engine::Primitives::Cube(0.5f);
    auto red = MakeMaterial("Unlit", {1, 0, 0, 1});
    auto blue = MakeMaterial("Unlit", {0, 0, 1, 1});
    for (int i = 0; i < 200; ++i)
        AddMesh(cube, i % 2 ? red : blue, {static_cast<float>(i % 20) - 10.0f, 0, static_cast<float>(i / 20)});
    Frame();
    EXPECT_EQ(gl().stats().drawCalls, 2);
    EXPECT_EQ(gl().stats().instances, 200);
}

// A still view of a still scene sends nothing to the GPU: meshes upload
// when their data changes (not when it is set to what it was), the
// instance matrices when something moved.
TEST_F(GlRendererTest, AStillSceneSendsNothingAndAChangeSendsOnlyWhatChanged)
{
    auto* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    AddMesh(engine::Primitives::Cube(1.0f), MakeMaterial("Unlit", {1, 0, 0, 1}), {-1.5f, 0, 0}, "Cube");
    auto quad = engine::Primitives::Quad(1.0f);
    auto* shape = AddMesh(quad, MakeMaterial("Unlit", {0, 1, 0, 1}), {1.5f, 0, 0}, "Shape");
    Frame();
    EXPECT_GE(gl().stats().uploads, 3) << "two meshes and the instances";
    Frame();
    EXPECT_EQ(gl().stats().uploads, 0) << gl().stats().uploadedBytes;
    Frame();
    EXPECT_EQ(gl().stats().uploads, 0) << gl().stats().uploadedBytes;

    // Rebuilt with the data it has: nothing to send.
    const std::vector<glm::vec3> corners = quad->vertices();
    quad->SetVertices(corners);
    quad->SetTriangles(quad->triangles());
    Frame();
    EXPECT_EQ(gl().stats().uploads, 0);

    // One corner moved: that mesh alone goes again.
    std::vector<glm::vec3> moved = corners;
    for (glm::vec3& c : moved)
        c *= 2.0f;
    quad->SetVertices(moved);
    auto frame = Frame();
    EXPECT_EQ(gl().stats().uploads, 1);
    EXPECT_LT(gl().stats().uploadedBytes, 1024u) << "a quad's worth";
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({1.5f + 0.8f, 0.8f, 0})), {0, 1, 0, 1}))
        << "the grown shape is drawn";

    // The cube moves: only the instance matrices go again, and it is drawn
    // where it went.
    engine::GameObject::Find("Cube")->transform()->SetPosition({-1.5f, 1.2f, 0});
    frame = Frame();
    EXPECT_EQ(gl().stats().uploads, 1);
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-1.5f, 1.5f, 0})), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-1.5f, -0.4f, 0})), {0, 0, 0, 1}));
    EXPECT_TRUE(shape->gameObject()->activeInHierarchy());
}

TEST_F(GlRendererTest, CamerasDrawInDepthOrderIntoTheirRects)
{
    auto* back = AddCamera({0, 0, -5}, {0, 0, 0}, {1, 0, 0, 1});
    auto* front = AddCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    back->depth = 0;
    front->depth = 1;
    front->rect = {0.5f, 0.0f, 0.5f, 1.0f};
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, 10, 60), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, 150, 60), {0, 0, 1, 1}));
    // Swapped depths: the full-window camera draws last and covers all.
    front->depth = -1;
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, 150, 60), {1, 0, 0, 1}));
}

TEST_F(GlRendererTest, RenderTextureTargetAndRelease)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0}, {0, 1, 0, 1});
    AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Unlit", {1, 1, 0, 1}), {0, 0, 0});
    auto target = std::make_shared<engine::RenderTexture>(64, 32, 24);
    cam->SetTargetTexture(target);
    auto frame = Frame();
    // The window shows no camera now (cleared to the clear colour).
    EXPECT_FALSE(Near(At(*frame, 80, 60), {1, 1, 0, 1}));
    auto picture = gl().Read(target.get());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 64);
    EXPECT_TRUE(Near(At(*picture, 32, 16), {1, 1, 0, 1}));
    EXPECT_TRUE(Near(At(*picture, 1, 1), {0, 1, 0, 1}));

    // Released while the camera still draws into it: the camera lets go and
    // draws to the window again.
    target->Release();
    EXPECT_EQ(cam->targetTexture(), nullptr);
    EXPECT_TRUE(target->cameras().empty());
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, 80, 60), {1, 1, 0, 1}));
}

TEST_F(GlRendererTest, BrokenTextureHidesItsUsers)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    auto bad = MakeMaterial("Unlit", {1, 1, 1, 1});
    bad->mainTexture = engine::Texture::Decode("Broken", {0x89, 'P', 'N', 'G', 1, 2, 3});
    auto good = MakeMaterial("Unlit", {1, 1, 1, 1});
    auto tex = std::make_shared<engine::Texture>(2, 2, engine::Color32{0, 0, 255, 255});
    good->mainTexture = tex;
    AddMesh(engine::Primitives::Quad(1.0f), bad, {-1, 0, 0});
    AddMesh(engine::Primitives::Quad(1.0f), good, {1, 0, 0});
    auto frame = Frame();
    EXPECT_TRUE(ErrorMentions("Broken"));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-1, 0, 0})), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({1, 0, 0})), {0, 0, 1, 1}));
}

TEST_F(GlRendererTest, MainTextureOffsetAndScale)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    auto tex = std::make_shared<engine::Texture>(2, 1);
    tex->SetPixel(0, 0, {255, 0, 0, 255});
    tex->SetPixel(1, 0, {0, 255, 0, 255});
    tex->filterMode = engine::FilterMode::Point;
    tex->mipmaps = false;
    tex->Apply();
    auto m = MakeMaterial("Unlit", {1, 1, 1, 1});
    m->mainTexture = tex;
    AddMesh(engine::Primitives::Quad(2.0f), m, {0, 0, 0});
    const glm::vec3 left = cam->WorldToScreenPoint({-0.5f, 0, 0});
    const glm::vec3 right = cam->WorldToScreenPoint({0.5f, 0, 0});
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, left), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, right), {0, 1, 0, 1}));
    // Shifted by half (repeating): the halves swap.
    m->mainTextureOffset = {0.5f, 0};
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, left), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, right), {1, 0, 0, 1}));
    // Scaled by two: red, green, red, green across the quad.
    m->mainTextureOffset = {0, 0};
    m->mainTextureScale = {2, 1};
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-0.75f, 0, 0})), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({-0.25f, 0, 0})), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0.25f, 0, 0})), {1, 0, 0, 1}));
}

TEST_F(GlRendererTest, WindowEventsReachTheHandlerAndResizeTheScreen)
{
    int seen = 0;
    window->SetEventHandler([&](const SDL_Event& e) {
        if (e.type == SDL_USEREVENT)
            ++seen;
    });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
    window->PumpEvents();
    EXPECT_EQ(seen, 1);
    window->SetEventHandler(nullptr);

    // A resized window: the screen and the cameras follow.
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0}, {1, 0, 0, 1});
    engine::Screen::SetSize(10, 10);
    ASSERT_EQ(cam->pixelWidth(), 10);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&resize);
    window->PumpEvents();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(engine::Screen::width(), w);
    EXPECT_EQ(engine::Screen::height(), h);
    EXPECT_EQ(cam->pixelWidth(), w);
    engine::Screen::SetSize(kWidth, kHeight);
}

// The desktop's background: a minimised or unfocused window; the
// application comes back only when the window is both restored and focused.
TEST_F(GlRendererTest, AMinimisedOrUnfocusedWindowSendsTheApplicationToTheBackground)
{
    auto send = [this](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
        window->PumpEvents();
        return engine::Engine::IsApplicationPaused();
    };
    ASSERT_FALSE(engine::Engine::IsApplicationPaused());
    EXPECT_TRUE(send(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(send(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(send(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(send(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(send(SDL_WINDOWEVENT_RESTORED)) << "restored but still without the focus";
    EXPECT_FALSE(send(SDL_WINDOWEVENT_FOCUS_GAINED));
}

TEST_F(GlRendererTest, BlendedDrawsMixOverOpaque)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    AddMesh(engine::Primitives::Quad(2.0f), MakeMaterial("Unlit", {0, 0, 1, 1}), {0, 0, 1});
    AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Transparent", {1, 0, 0, 0.5f}), {0, 0, 0});
    auto add = MakeMaterial("Particles/Additive", {0, 1, 0, 1});
    AddMesh(engine::Primitives::Quad(0.5f), add, {0, 0, -0.1f});
    auto frame = Frame();
    // "Transparent" is lit: with no light and black ambient it darkens
    // what is behind by half.
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0.4f, 0.4f, 0})), {0, 0, 0.5f, 1}, 0.02f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, -0.1f})), {0, 1, 0.5f, 1}, 0.02f));
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0.9f, 0.9f, 1})), {0, 0, 1, 1}));
}

TEST_F(GlRendererTest, LensFlareFacesTheScreenAndHidesBehindGeometry)
{
    auto* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    auto* go = engine::GameObject::Create("Flare");
    go->transform()->SetPosition({1, 0, 5});
    go->transform()->SetEulerAngles({0, 70, 0}); // turning it changes nothing
    auto* flare = go->AddComponent<engine::LensFlare>();
    flare->color = {1, 0.5f, 0, 1};
    flare->brightness = 0.3f;
    const glm::vec3 at = cam->WorldToScreenPoint({1, 0, 5});
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, at), {1, 0.5f, 0, 1}, 0.12f));
    // Its size is a share of the view's height: 0.3 × 120 px, so 10 px off
    // the centre is still lit and 25 px off is not.
    EXPECT_GT(At(*frame, static_cast<int>(at.x), static_cast<int>(at.y) + 10).r, 0.1f);
    EXPECT_TRUE(Near(At(*frame, static_cast<int>(at.x), static_cast<int>(at.y) + 25), {0, 0, 0, 1}));
    // A wall in front hides it; switched off it is gone.
    auto* wall = AddMesh(engine::Primitives::Quad(1.0f), MakeMaterial("Unlit", {0, 0, 1, 1}), {0.5f, 0, 0});
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, at), {0, 0, 1, 1}));
    wall->SetEnabled(false);
    flare->SetEnabled(false);
    frame = Frame();
    EXPECT_TRUE(Near(At(*frame, at), {0, 0, 0, 1}));
}

} // namespace
} // namespace enginetest

namespace enginetest {
namespace {

// The splash's warm-up draws every program in the states a session uses,
// one a step, and leaves nothing behind: the next frame looks as it would
// have without it.
TEST_F(GlRendererTest, TheWarmUpRunsItsListAndLeavesNoTrace)
{
    AddSun({0, 0, 1}, {1, 1, 1, 1}, 1.0f);
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 1, 1});
    AddMesh(engine::Primitives::Quad(2.0f), MakeMaterial("Unlit", {1, 0, 0, 1}), {0, 0, 0});
    auto before = Frame();
    ASSERT_TRUE(before);
    int steps = 0;
    while (gl().WarmUp() && steps < 100)
        ++steps;
    EXPECT_EQ(steps + 1, engine::GlRenderer::WarmUpSteps());
    EXPECT_FALSE(gl().WarmUp()) << "done once";
    auto after = Frame();
    ASSERT_TRUE(after);
    for (const glm::vec3& p : {cam->WorldToScreenPoint({0, 0, 0}), glm::vec3(0, 0, 0), glm::vec3(1, 1, 0),
                               glm::vec3(kWidth - 1, kHeight - 1, 0)})
        EXPECT_TRUE(Near(At(*after, p), At(*before, p))) << p.x << "," << p.y;
    EXPECT_TRUE(Near(At(*after, 0, 0), {0, 0, 1, 1}));
}

// Mipmaps are made for every level: a fine checker seen from far away
// shows its mean colour (an incomplete texture would sample black).
TEST_F(GlRendererTest, AMipmappedTextureSeenSmallShowsItsMeanColour)
{
    auto* cam = AddCamera({0, 0, -3}, {0, 0, 0});
    auto tex = std::make_shared<engine::Texture>(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            tex->SetPixel(x, y, (x + y) % 2 ? engine::Color32{255, 0, 0, 255} : engine::Color32{0, 255, 0, 255});
    tex->mipmaps = true;
    tex->filterMode = engine::FilterMode::Trilinear;
    tex->Apply();
    auto m = MakeMaterial("Unlit", {1, 1, 1, 1});
    m->mainTexture = tex;
    // About 8 pixels across: several levels down.
    AddMesh(engine::Primitives::Quad(0.25f), m, {0, 0, 0});
    auto frame = Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(At(*frame, cam->WorldToScreenPoint({0, 0, 0})), {0.5f, 0.5f, 0, 1}, 0.08f));
}

} // namespace
} // namespace enginetest
