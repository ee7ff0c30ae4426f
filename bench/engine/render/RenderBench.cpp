// Cost of drawing a course view: 3,000 static props of 24 kinds, a
// vertex-lit ground of 40 sections, 50 skinned characters (20 bones each)
// and 2,000 particles in 10 additive emitters, at 1280 × 720.
//   BM_CourseFrame     whole frames on the GL renderer (Mesa's software
//                      rasteriser off-screen); draw_calls per frame
//   BM_CullAndBatch    the CPU half alone: culling, ordering and batching
// The GL benchmark is skipped (with a message) where no context can be made.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"

namespace {

using namespace engine;

constexpr int kProps = 3000;
constexpr int kCharacters = 50;
constexpr int kBones = 20;
constexpr int kParticles = 2000;
// Each emitter gets kParticles / kEmitters = 200. The division is between integers, so the total
// falls short if it leaves a remainder.
constexpr int kEmitters = 10;

// A standing tube 1.8 m tall, 24 sides × 40 rings, bent by a chain of bones.
std::shared_ptr<Mesh> MakeCharacterMesh()
{
    auto m = std::make_shared<Mesh>("Character");
    constexpr int kSides = 24;
    constexpr int kRings = 40;
    std::vector<glm::vec3> v;
    std::vector<BoneWeight> w;
    std::vector<uint32_t> idx;
    // Both ends are included, which gives 41 rings of 24 vertices, 984 in all, for the 40 bands of
    // triangles between them.
    for (int r = 0; r <= kRings; ++r) {
        const float y = 1.8f * static_cast<float>(r) / kRings;
        // The height as a position along the bone chain, from 0 at the feet to 19 at the top. Ring
        // 10 has y = 0.45 and b = 4.75, so bone 4 weighs 0.25 and bone 5 weighs 0.75.
        const float b = y / 1.8f * (kBones - 1);
        for (int s = 0; s < kSides; ++s) {
            const float a = 6.2831853f * static_cast<float>(s) / kSides;
            v.push_back({0.25f * std::cos(a), y, 0.25f * std::sin(a)});
            BoneWeight bw;
            bw.boneIndex0 = static_cast<int>(std::floor(b));
            // The top ring reaches bone 19; without the clamp its second index would be 20, past
            // the last bone.
            bw.boneIndex1 = std::min(kBones - 1, bw.boneIndex0 + 1);
            bw.weight1 = b - std::floor(b);
            bw.weight0 = 1.0f - bw.weight1;
            w.push_back(bw);
        }
    }
    for (uint32_t r = 0; r < kRings; ++r)
        for (uint32_t s = 0; s < kSides; ++s) {
            const uint32_t a = r * kSides + s;
            // The remainder joins side 23 back to side 0, so the tube closes without a doubled
            // column of vertices. The first quad has a = 0 and b = 1 and gives the triangles 0,
            // 24, 25 and 0, 25, 1.
            const uint32_t b = r * kSides + (s + 1) % kSides;
            for (uint32_t i : {a, a + kSides, b + kSides, a, b + kSides, b})
                idx.push_back(i);
        }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(idx));
    // Normals are worked out from the positions and triangles, so both have to be set before this.
    m->RecalculateNormals();
    m->SetBoneWeights(std::move(w));
    // A bind pose undoes its bone's rest position: bone i stands at 1.8 * i / 19, so its matrix
    // moves down by that much. These heights must match the bone chain in BuildCourse, or the tube
    // would be distorted even with no bone turned.
    std::vector<glm::mat4> bind;
    for (int i = 0; i < kBones; ++i)
        bind.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0, -1.8f * static_cast<float>(i) / (kBones - 1), 0)));
    m->SetBindposes(std::move(bind));
    m->RecalculateBounds();
    return m;
}

// The bones of all 50 characters in one flat list of 1,000, parents before children, and the
// camera. The pointers are not owned and must not be used after Engine::Shutdown.
struct Course {
    std::vector<Transform*> bones;
    Camera* camera = nullptr;
};

// The scene: props along a 600 m strip, the camera at its start looking
// down it, small props culled past 120 m.
Course BuildCourse()
{
    Course c;
    auto& rs = RenderSettings::Current();
    rs.fog = true;
    rs.fogMode = RenderSettings::FogMode::Linear;
    rs.fogStartDistance = 30.0f;
    rs.fogEndDistance = 250.0f;
    rs.ambientMode = RenderSettings::AmbientMode::Trilight;

    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    auto* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 4, -5});
    cam->transform()->LookAt(glm::vec3(0, 1, 30));
    c.camera = cam->AddComponent<Camera>();
    c.camera->farClipPlane = 300.0f;
    // One entry for each of 32 layers. Layer 8, which every third prop is put on, gets the 120 m
    // limit.
    std::vector<float> cull(32, 0.0f);
    cull[8] = 120.0f;
    c.camera->SetLayerCullDistances(cull);

    std::vector<std::shared_ptr<Mesh>> kinds;
    for (int i = 0; i < 12; ++i)
        kinds.push_back(Primitives::Cube(0.5f + 0.2f * static_cast<float>(i)));
    for (int i = 0; i < 12; ++i)
        kinds.push_back(Primitives::Plane(1.0f + 0.3f * static_cast<float>(i), 2));
    std::vector<MaterialRef> materials;
    for (int i = 0; i < 4; ++i) {
        auto m = std::make_shared<Material>(i == 3 ? "VertexLit" : "Lit");
        m->color = Color(0.3f + 0.2f * static_cast<float>(i), 0.6f, 0.8f - 0.15f * static_cast<float>(i), 1);
        materials.push_back(m);
    }
    uint32_t seed = 12345;
    // A small linear congruential generator whose unsigned arithmetic wraps by definition, so the
    // layout is the same on every run. The top 24 bits over 2^24 give a value from 0 up to but not
    // including 1, which a float holds exactly. An extra call anywhere shifts everything placed
    // after it.
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kProps; ++i) {
        auto* go = GameObject::Create("Prop");
        go->SetLayer(i % 3 == 0 ? 8 : 0);
        // The order inside braces is fixed from left to right, so x is drawn before z with any
        // compiler.
        go->transform()->SetPosition({(rnd() - 0.5f) * 40.0f, 0.5f, rnd() * 600.0f});
        go->transform()->SetEulerAngles({0, rnd() * 360.0f, 0});
        go->AddComponent<MeshFilter>()->SetSharedMesh(kinds[static_cast<size_t>(i) % kinds.size()]);
        // The mesh changes with every prop and the material with every seventh, so creation order
        // is a poor order for batching. Prop 30 takes kind 30 % 24 = 6 and material 4 % 4 = 0; the
        // pairing repeats after 168 props.
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[static_cast<size_t>(i / 7) % materials.size()]);
    }
    // The ground: 40 vertex-lit sections of 15 m, each its own mesh.
    auto groundMaterial = std::make_shared<Material>("VertexLit");
    for (int s = 0; s < 40; ++s) {
        auto plane = Primitives::Plane(15.0f, 8);
        plane->SetColors32(std::vector<Color32>(static_cast<size_t>(plane->vertexCount()), Color32{150, 160, 140, 255}));
        auto* go = GameObject::Create("Section");
        // Centres run from 7.5 to 592.5, so the sections meet edge to edge over the 600 m strip.
        // The x scale of 3 widens each to 45 m, past the 40 m band the props stand in.
        go->transform()->SetPosition({0, 0, 7.5f + 15.0f * static_cast<float>(s)});
        go->transform()->SetLocalScale({3, 1, 1});
        go->AddComponent<MeshFilter>()->SetSharedMesh(plane);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(groundMaterial);
    }
    // The characters share one mesh and one material and differ in their bones, so each still
    // needs its own pose.
    auto body = MakeCharacterMesh();
    auto skin = std::make_shared<Material>("Lit");
    for (int i = 0; i < kCharacters; ++i) {
        auto* root = GameObject::Create("Pedestrian");
        root->transform()->SetPosition({(rnd() - 0.5f) * 16.0f, 0, 5.0f + rnd() * 100.0f});
        std::vector<Ref<Transform>> bones;
        Transform* parent = root->transform();
        for (int b = 0; b < kBones; ++b) {
            auto* bone = GameObject::Create("Bone", parent);
            // Each bone is a child of the one before and sits 1.8 / 19, about 0.095 m, above it.
            // Bone 19 therefore ends at 1.8 m, as the bind poses expect.
            bone->transform()->SetLocalPosition({0, b == 0 ? 0.0f : 1.8f / (kBones - 1), 0});
            bones.emplace_back(bone->transform());
            c.bones.push_back(bone->transform());
            parent = bone->transform();
        }
        auto* smr = root->AddComponent<SkinnedMeshRenderer>();
        smr->SetSharedMesh(body);
        smr->SetBones(std::move(bones));
        // Set by hand, with room around the 1.8 m tube for its swaying.
        smr->SetLocalBounds(Bounds({0, 1, 0}, {3, 3, 3}));
        smr->SetSharedMaterial(skin);
    }
    // 2,000 particles: 10 emitters of 200 long-lived ones, drifting.
    auto glow = std::make_shared<Material>("Particles/Additive");
    for (int i = 0; i < kEmitters; ++i) {
        auto* go = GameObject::Create("Emitter");
        go->transform()->SetPosition({(rnd() - 0.5f) * 12.0f, 2.0f, 10.0f + 8.0f * static_cast<float>(i)});
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->main.startLifetime = MinMaxValue(1000.0f);
        ps->main.startSpeed = MinMaxValue(0.2f, 0.6f);
        ps->main.startSize = MinMaxValue(0.2f, 0.5f);
        ps->main.maxParticles = kParticles / kEmitters;
        // Emission is off, so the count stays at the 200 emitted below until their 1000 s
        // lifetimes run out.
        ps->emission.enabled = false;
        go->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(glow);
        ps->Emit(kParticles / kEmitters);
    }
    return c;
}

// Turns every bone about z by at most 0.05 radians, with its place in the flat list as the phase,
// so neighbours are out of step. Bones are nested, so a turn also carries all the bones further up
// the chain. Rotations are set outright, not added, so no drift builds up.
void Sway(Course& c, float t)
{
    for (size_t i = 0; i < c.bones.size(); ++i)
        c.bones[i]->SetLocalRotation(glm::angleAxis(0.05f * std::sin(t * 3.0f + static_cast<float>(i)), glm::vec3(0, 0, 1)));
}

void BM_CourseFrame(benchmark::State& state)
{
    Log::SetMinimumLevel(Log::Level::Error);
    Window window;
    std::string error;
    // Opened before the engine starts, so the early return has no engine or scene to shut down.
    if (!window.Open("bench", 1280, 720, &error, Window::Mode::Offscreen)) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    Screen::SetSize(1280, 720);
    Engine::Init();
    Engine::SetRenderer(&window.renderer());
    Course c = BuildCourse();
    Engine::Step(); // uploads
    float t = 0.0f;
    for (auto _ : state) {
        // The sway time grows by 1/60 s a pass, whatever the frame really took, so a slow machine
        // is given the same bone rotations as a fast one.
        Sway(c, t += 1.0f / 60.0f);
        Engine::Step();
    }
    const auto& s = window.glRenderer().stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["drawn_records"] = s.instances;
    state.counters["visible_renderers"] = s.visibleRenderers;
    state.counters["triangles"] = s.triangles;
    // The order matters: the engine lets go of the renderer, the scene is shut down while the
    // window is still open, and the window that provides the renderer closes last.
    Engine::SetRenderer(nullptr);
    Engine::Shutdown();
    window.Close();
}
BENCHMARK(BM_CourseFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CullAndBatch(benchmark::State& state)
{
    Log::SetMinimumLevel(Log::Level::Error);
    Screen::SetSize(1280, 720);
    Engine::Init();
    Course c = BuildCourse();
    // No renderer is set here; the step takes the new scene through one frame before its renderers
    // are collected.
    Engine::Step();
    DrawList list;
    size_t batches = 0;
    for (auto _ : state) {
        for (RendererComponent* r : RendererComponent::Active())
            r->PrepareFrame();
        // One list serves every pass, so the records of the pass before are dropped first.
        list.Clear();
        DrawBatcher::Collect(c.camera->MakeView(), list);
        // Sorting comes before MakeBatches so that records able to share a batch can stand next to
        // each other.
        DrawBatcher::Sort(list);
        batches = DrawBatcher::MakeBatches(list).size();
        benchmark::DoNotOptimize(batches);
    }
    // Both figures come from the last pass. The loop moves nothing in the scene, so that pass
    // stands for the others.
    state.counters["records"] = static_cast<double>(list.size());
    state.counters["batches"] = static_cast<double>(batches);
    Engine::Shutdown();
}
BENCHMARK(BM_CullAndBatch)->Unit(benchmark::kMicrosecond);

} // namespace
