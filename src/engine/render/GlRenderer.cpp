/*
 * Draws each camera's view with instanced GL calls, into the window or a render texture. Render
 * runs a frame: it waits for a free frame slot, prepares the renderers once, clears the window,
 * calls RenderCamera for each camera, then runs the overlays, takes a requested capture, presents
 * and leaves a fence. Impl holds what these steps share: programs, buffer pools and the frame
 * values that SetFrameUniforms copies into a program. Init has to succeed first; until then the
 * drawing and reading methods return at once. WarmUp is separate and meant to be called
 * repeatedly, one small draw each time.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Cubemap.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlMesh.h"
#include "engine/render/GlShaders.h"
#include "engine/render/GlStreamBuffer.h"
#include "engine/render/GlTexture.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/Shader.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Eight corners shared by twelve triangles and no other channels; the rest comes from SetDefaults.
Mesh MakeSkyCube()
{
    Mesh m("Sky");
    m.SetVertices({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    // Seen from inside; faces are not culled for the sky anyway.
    m.SetTriangles({0, 1, 2, 0, 2, 3, 5, 4, 7, 5, 7, 6, 4, 0, 3, 4, 3, 7, 1, 5, 6, 1, 6, 2, 3, 2, 6, 3, 6, 7, 4, 5, 1, 4, 1, 0});
    m.RecalculateBounds();
    return m;
}

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// A triangle of a few pixels in the window's lower left corner (in clip
// space, drawn with an identity view), with the channels meshes carry.
Mesh MakeWarmUpMesh(bool bones)
{
    Mesh m(bones ? "WarmUpSkinned" : "WarmUp");
    m.SetVertices({{-1.0f, -1.0f, 0.0f}, {-0.999f, -1.0f, 0.0f}, {-1.0f, -0.999f, 0.0f}});
    m.SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m.SetUVs({{0, 0}, {1, 0}, {0, 1}});
    m.SetColors32({{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}});
    if (bones) {
        // The whole weight sits in the first slot, to go with the palette of one identity matrix
        // that WarmUp fills.
        BoneWeight w;
        w.weight0 = 1.0f;
        m.SetBoneWeights({w, w, w});
    }
    m.SetTriangles({0, 1, 2});
    m.RecalculateBounds();
    return m;
}

// The warm-up list: the draws a session makes (a shader variant each in a
// software driver, which also keys them by the texture's sampling), one a
// step.
enum class WarmState { Opaque, TwoSided, Blended, Additive, Sky };
struct WarmDraw {
    GlShaders::Kind kind;
    bool skinned;
    WarmState state;
    bool mipmapped; // sampling a texture with mipmaps
};
// Each entry is useful only while it matches a program and state that RenderCamera really uses, so
// a change to the states there belongs here too.
constexpr WarmDraw kWarmDraws[] = {
    {GlShaders::Kind::VertexLit, false, WarmState::Opaque, false},
    {GlShaders::Kind::VertexLit, false, WarmState::Opaque, true},
    {GlShaders::Kind::VertexLit, true, WarmState::Opaque, false},
    {GlShaders::Kind::VertexLit, false, WarmState::TwoSided, false},
    {GlShaders::Kind::Lit, false, WarmState::Opaque, false},
    {GlShaders::Kind::Lit, true, WarmState::Opaque, false},
    {GlShaders::Kind::Unlit, false, WarmState::Opaque, false},
    {GlShaders::Kind::Unlit, false, WarmState::Blended, false},
    {GlShaders::Kind::Unlit, false, WarmState::Additive, false},
    {GlShaders::Kind::Flare, false, WarmState::Additive, false},
};
// Taken from the array, 10 as it stands, so a new entry lengthens the warm-up by itself.
constexpr int kDrawSteps = static_cast<int>(sizeof kWarmDraws / sizeof kWarmDraws[0]);
} // namespace

struct GlRenderer::Impl {
    GlShaders shaders;
    Mesh skyCube = MakeSkyCube();
    std::shared_ptr<Texture> white;
    // One instance buffer per camera of the frame and one bone buffer per
    // skinned draw, each refilled only when its contents changed (a still
    // view of a still scene sends nothing). Past the last slot the last one
    // serves every further camera or draw, refilled each time.
    static constexpr size_t CAMERA_SLOTS = 8;
    static constexpr size_t BONE_SLOTS = 64;
    std::vector<GlStreamBuffer> instanceBuffers;
    std::vector<GlStreamBuffer> boneBuffers;
    // Both cursors go back to 0 at the start of Render, so the same camera or skinned draw meets
    // the same buffer each frame and unchanged contents can be recognised.
    size_t cameraSlot = 0;
    size_t boneSlot = 0;
    GLuint boneTexture = 0;
    // Hands out the next buffer of a pool, making it on first use. With a limit of 8, calls 1 to 8
    // get buffers 0 to 7 and the ninth gets 7 again.
    static GlStreamBuffer& Slot(std::vector<GlStreamBuffer>& pool, size_t& next, size_t limit)
    {
        const size_t at = std::min(next, limit - 1);
        if (next < limit)
            ++next;
        // Growing may move the buffers, so a returned reference holds only until the pool grows
        // again.
        while (pool.size() <= at)
            pool.emplace_back(GL_STREAM_DRAW, true);
        return pool[at];
    }
    DrawList list;
    std::vector<glm::mat4> models;
    // At most FRAMES_IN_FLIGHT frames are queued on the GPU: a fence marks the
    // end of each, and a frame waits for the one that used its slot before.
    static constexpr int FRAMES_IN_FLIGHT = 2;
    GLsync frameFences[FRAMES_IN_FLIGHT] = {};
    unsigned frameIndex = 0;

    void WaitForFrameSlot()
    {
        // Frame 5 uses slot 5 % 2 = 1 and so waits for the fence frame 3 left there.
        GLsync& fence = frameFences[frameIndex % FRAMES_IN_FLIGHT];
        if (!fence)
            return;
        // A second at most: a lost context must not hang the game.
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000ull);
        // Deleted whether the wait succeeded or timed out, so the slot is empty for EndFrame.
        glDeleteSync(fence);
        fence = nullptr;
    }
    void EndFrame()
    {
        GLsync& fence = frameFences[frameIndex % FRAMES_IN_FLIGHT];
        // A fence still in the slot would be lost when overwritten, so it is deleted first.
        if (fence)
            glDeleteSync(fence);
        fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        ++frameIndex;
    }
    void ReleaseFences()
    {
        for (GLsync& fence : frameFences) {
            if (fence)
                glDeleteSync(fence);
            fence = nullptr;
        }
    }
    // Names already warned about, each between bars, as in "|Name|".
    std::string warnedShaders;
    std::unique_ptr<Mesh> warmMesh;
    std::unique_ptr<Mesh> warmSkinnedMesh;
    std::shared_ptr<Texture> warmTexture;
    std::vector<GlStreamBuffer> warmBuffers; // instances, bones

    // Frame values every program reads.
    struct Frame {
        glm::mat4 viewProj{1.0f};
        glm::vec3 cameraPos{0.0f};
        glm::vec3 lightDir{0.0f, -1.0f, 0.0f};
        glm::vec3 lightColor{0.0f};
        glm::vec3 ambientSky{0.0f}, ambientEquator{0.0f}, ambientGround{0.0f};
        // 0 means no fog; otherwise the number of the settings' fog mode.
        int fogMode = 0;
        glm::vec3 fogColor{0.0f};
        glm::vec3 fogParams{0.0f};
        // Width and height in pixels in x and y; RenderCamera leaves z and w at 0.
        glm::vec4 viewport{1.0f};
        // Not sent as a uniform: RenderCamera multiplies it into the colour of each draw.
        Color global = Color::White();
    } frame;

    // glUniform writes to the program in use, so `p` must be current already. Additive draws pass
    // true for fogToBlack, because fog colour added onto the target would brighten it instead of
    // fading the draw.
    void SetFrameUniforms(const GlShaders::Program& p, bool fogToBlack) const
    {
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(frame.viewProj));
        glUniform3fv(p.cameraPos, 1, glm::value_ptr(frame.cameraPos));
        glUniform3fv(p.lightDir, 1, glm::value_ptr(frame.lightDir));
        glUniform3fv(p.lightColor, 1, glm::value_ptr(frame.lightColor));
        glUniform3fv(p.ambientSky, 1, glm::value_ptr(frame.ambientSky));
        glUniform3fv(p.ambientEquator, 1, glm::value_ptr(frame.ambientEquator));
        glUniform3fv(p.ambientGround, 1, glm::value_ptr(frame.ambientGround));
        glUniform1i(p.fogMode, frame.fogMode);
        glUniform3fv(p.fogColor, 1, glm::value_ptr(frame.fogColor));
        glUniform3fv(p.fogParams, 1, glm::value_ptr(frame.fogParams));
        glUniform1i(p.fogToBlack, fogToBlack ? 1 : 0);
        glUniform4fv(p.viewport, 1, glm::value_ptr(frame.viewport));
    }

    void SetDefaults() const
    {
        // What a mesh without a channel reads.
        glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
        // These constants belong to the context and not to a vertex array, so setting them once
        // before a run of draws serves every mesh in it.
        glVertexAttrib2f(2, 0.0f, 0.0f);
        glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
        // The integer call matches the integer pointer GlMesh uses for bone indices; the weights
        // below put everything on the first bone.
        glVertexAttribI4i(4, 0, 0, 0, 0);
        glVertexAttrib4f(5, 1.0f, 0.0f, 0.0f, 0.0f);
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// Shutdown makes GL calls while the renderer is ready, so the context must still be current here.
GlRenderer::~GlRenderer() { Shutdown(); }

bool GlRenderer::Init(std::string* error)
{
    // A second Init starts from nothing, with the resources of the first one freed.
    Shutdown();
    // The version comes as major × 10 + minor, so 3.3 is 33 and a context giving 21 is reported as
    // 2.1.
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed, the context gives " + std::to_string(epoxy_gl_version() / 10) + "." +
                     std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    // Without a registered context the id would be 0, IsLive would be false for it, and GPU
    // handles would never free their objects.
    if (!GlContext::current())
        GlContext::Begin();
    if (!impl_->shaders.Build(error))
        return false;
    impl_->white = std::make_shared<Texture>(1, 1, Color32{255, 255, 255, 255});
    impl_->white->mipmaps = false;
    // A name alone; each skinned draw attaches its own bone buffer to it.
    glGenTextures(1, &impl_->boneTexture);
    ready_ = true;
    return true;
}

void GlRenderer::Shutdown()
{
    // Makes a repeated call do nothing, such as the destructor's after an explicit Shutdown.
    if (!ready_)
        return;
    impl_->ReleaseFences();
    impl_->shaders.Release();
    // The cube itself stays for a later Init; just its GPU copy goes. The textures and buffers
    // around it are made again when needed.
    impl_->skyCube.ReleaseGpu();
    impl_->white.reset();
    impl_->warmMesh.reset();
    impl_->warmSkinnedMesh.reset();
    impl_->warmTexture.reset();
    impl_->warmBuffers.clear();
    // A new context starts with cold shader variants, so the warm-up runs from its first step
    // again.
    warmUpStep_ = 0;
    impl_->instanceBuffers.clear();
    impl_->boneBuffers.clear();
    glDeleteTextures(1, &impl_->boneTexture);
    impl_->boneTexture = 0;
    ready_ = false;
}

int GlRenderer::WarmUpSteps() { return kDrawSteps; }

// Makes one draw of the list per call and tells whether any are left, so the caller can spread the
// cost over several frames.
bool GlRenderer::WarmUp()
{
    if (!ready_ || warmUpStep_ >= WarmUpSteps())
        return false;
    Impl& m = *impl_;
    // Counted before the draw, so a step that cannot draw is passed over and not tried again.
    const int step = warmUpStep_++;
    const WarmDraw& warm = kWarmDraws[step];
    const GlShaders::Kind kind = warm.kind;
    const bool skinned = warm.skinned;
    // A reference to the stored pointer, so the mesh made below is kept for the steps that follow.
    std::unique_ptr<Mesh>& mesh = skinned ? m.warmSkinnedMesh : m.warmMesh;
    if (!mesh)
        mesh = std::make_unique<Mesh>(MakeWarmUpMesh(skinned));
    const GlMesh* gm = GlMesh::Get(*mesh);
    if (!gm || gm->rangeCount() == 0)
        return warmUpStep_ < WarmUpSteps();
    const GlShaders::Program& p = m.shaders.Get(kind, skinned);

    // The states a frame draws in: its frame buffer, depth test, faces.
    const int w = std::max(1, Screen::width());
    const int h = std::max(1, Screen::height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    m.SetDefaults();
    glUseProgram(p.id);
    // SetFrameUniforms reads m.frame, so neutral values are swapped in for one call and the real
    // ones put back. Their identity view is what places the triangle in the corner.
    const Impl::Frame saved = m.frame;
    m.frame = Impl::Frame{};
    m.SetFrameUniforms(p, warm.state == WarmState::Additive);
    m.frame = saved;
    const glm::vec4 col(1.0f);
    glUniform4fv(p.color, 1, glm::value_ptr(col));
    const glm::vec4 st(1.0f, 1.0f, 0.0f, 0.0f);
    glUniform4fv(p.texST, 1, glm::value_ptr(st));
    if (kind == GlShaders::Kind::Flare)
        glUniform1f(p.flareSize, 0.001f);
    const glm::mat4 identity(1.0f);
    // Both buffers are made before a reference to either is taken, since adding the second could
    // move the first.
    while (m.warmBuffers.size() < 2)
        m.warmBuffers.emplace_back(GL_STREAM_DRAW, true);
    GlStreamBuffer& instances = m.warmBuffers[0];
    instances.Fill(GL_ARRAY_BUFFER, glm::value_ptr(identity), sizeof(glm::mat4));
    if (warm.mipmapped && !m.warmTexture) {
        m.warmTexture = std::make_shared<Texture>(4, 4, Color32{128, 128, 128, 255});
        m.warmTexture->name = "WarmUp";
        m.warmTexture->mipmaps = true;
    }
    const Texture& tex = warm.mipmapped ? *m.warmTexture : *m.white;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GlTexture::Get(tex)->id);
    if (skinned) {
        // One matrix is four RGBA texels of the buffer texture. Bones sit on unit 2, and unit 0 is
        // made active again afterwards.
        GlStreamBuffer& bones = m.warmBuffers[1];
        bones.Fill(GL_TEXTURE_BUFFER, glm::value_ptr(identity), sizeof(glm::mat4));
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_BUFFER, m.boneTexture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, bones.id());
        glUniform1i(p.boneCount, 1);
        glActiveTexture(GL_TEXTURE0);
    }
    // The same blending and depth writes as in RenderCamera, because a driver that builds variants
    // by state gains nothing from a different combination.
    switch (warm.state) {
    case WarmState::Opaque:
    case WarmState::TwoSided:
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        break;
    case WarmState::Blended:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        break;
    case WarmState::Additive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        break;
    case WarmState::Sky:
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        break;
    }
    // Opaque is the one state that culls, just as RenderCamera culls neither blended nor
    // double-sided draws.
    if (warm.state == WarmState::Opaque) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glBindVertexArray(gm->vao);
    gm->BindInstances(instances.id(), 0);
    const GlMesh::Range& range = gm->range(0);
    glDrawElementsInstanced(range.mode, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(range.offset * sizeof(uint32_t)), 1);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    // Nothing of it is seen: the frame clears the window before it draws.
    if (warmUpStep_ >= WarmUpSteps()) {
        // The step counter stays at the end, so further calls return false and do not make these
        // again until Shutdown resets it.
        m.warmMesh.reset();
        m.warmSkinnedMesh.reset();
        m.warmTexture.reset();
        m.warmBuffers.clear();
    }
    return warmUpStep_ < WarmUpSteps();
}

void GlRenderer::AddOverlay(std::function<void(int, int)> overlay) { overlays_.push_back(std::move(overlay)); }
void GlRenderer::AddCameraPass(std::function<void(const RenderView&)> pass) { cameraPasses_.push_back(std::move(pass)); }

void GlRenderer::Render(const RenderFrame& frame)
{
    if (!ready_)
        return;
    stats_ = Stats{};
    // The counters are running totals, so the frame's share is the difference taken near the end.
    const uint64_t uploadsBefore = GlStreamBuffer::uploads();
    const uint64_t bytesBefore = GlStreamBuffer::uploadedBytes();
    impl_->cameraSlot = 0;
    impl_->boneSlot = 0;
    // Comes before the frame refills any buffer, so the CPU cannot run more than two frames ahead
    // of the GPU, save when the wait times out.
    impl_->WaitForFrameSlot();
    const RenderSettings& settings = frame.settings ? *frame.settings : RenderSettings::Current();
    // Every renderer prepares once (particles move, bones pose), before any camera.
    const auto& active = RendererComponent::Active();
    // Walked by index with the size read on each pass, so the loop stays valid if a PrepareFrame
    // adds a renderer to the list.
    for (size_t i = 0; i < active.size(); ++i)
        active[i]->PrepareFrame();

    const int w = std::max(1, Screen::width());
    const int h = std::max(1, Screen::height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // glClear obeys both the scissor and the depth mask, so both are opened first; otherwise part
    // of the window or its depth could keep the last frame.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // This is what shows where no camera draws, in the fog colour while fog is on.
    Color c = settings.fog ? settings.fogColor : clearColor;
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const std::vector<Camera*> cameras = Camera::allCameras();
    for (const Camera* cam : cameras)
        RenderCamera(*cam, settings);

    // The last camera may have drawn into a texture, so the overlays need the window bound again
    // at its full size.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    for (auto& overlay : overlays_)
        overlay(w, h);
    // Read after the overlays, so they are in the picture, and before presenting, after which the
    // back buffer's contents are undefined. The flag is cleared, so one request gives one capture.
    if (captureRequested_) {
        captureRequested_ = false;
        capture_ = Read(nullptr);
    }
    stats_.uploads = static_cast<int>(GlStreamBuffer::uploads() - uploadsBefore);
    stats_.uploadedBytes = GlStreamBuffer::uploadedBytes() - bytesBefore;
    if (present_)
        present_();
    // Fenced after presenting, so the fence signals once the whole frame's commands are done.
    impl_->EndFrame();
}

void GlRenderer::RenderCamera(const Camera& camera, const RenderSettings& settings)
{
    if (!ready_)
        return;
    Impl& m = *impl_;
    const RenderView view = camera.MakeView();
    ++stats_.cameras;

    // The target and the camera's part of it.
    const RenderTexture* target = camera.targetTexture().get();
    GLuint fbo = 0;
    int surfaceW = std::max(1, Screen::width());
    int surfaceH = std::max(1, Screen::height());
    if (target) {
        const GlTexture* gl = GlTexture::Get(*target);
        // A target without a framebuffer skips the camera rather than letting it draw into the
        // window.
        if (!gl || !gl->framebuffer)
            return;
        fbo = gl->framebuffer;
        surfaceW = target->width();
        surfaceH = target->height();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // A rect.x of 0.5 on a surface 1281 wide gives 640.5, rounded to 641. Values outside 0 to 1
    // are clamped to the surface.
    const int vx = static_cast<int>(std::lround(std::clamp(camera.rect.x, 0.0f, 1.0f) * static_cast<float>(surfaceW)));
    const int vy = static_cast<int>(std::lround(std::clamp(camera.rect.y, 0.0f, 1.0f) * static_cast<float>(surfaceH)));
    glViewport(vx, vy, view.pixelWidth, view.pixelHeight);
    // glClear ignores the viewport, so without this scissor a camera covering half the surface
    // would clear all of it.
    glScissor(vx, vy, view.pixelWidth, view.pixelHeight);
    glEnable(GL_SCISSOR_TEST);

    switch (camera.clearFlags) {
    case Camera::ClearFlags::Skybox:
    case Camera::ClearFlags::SolidColor: {
        // A camera clearing to the sky shows the fog colour where no sky is set.
        Color bg = camera.backgroundColor;
        if (camera.clearFlags == Camera::ClearFlags::Skybox && settings.fog)
            bg = settings.fogColor;
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    }
    case Camera::ClearFlags::Depth:
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case Camera::ClearFlags::Nothing: break;
    }

    // This camera's frame values.
    auto& f = m.frame;
    f.viewProj = view.viewProjection;
    f.cameraPos = view.position;
    f.viewport = {static_cast<float>(view.pixelWidth), static_cast<float>(view.pixelHeight), 0.0f, 0.0f};
    if (const Light* sun = Light::Sun()) {
        f.lightDir = glm::normalize(sun->transform()->forward());
        f.lightColor = Rgb(sun->color) * sun->intensity;
    } else {
        // The direction keeps its former value, which does not matter for a light that is black.
        f.lightColor = glm::vec3(0.0f);
    }
    const float ai = settings.ambientIntensity;
    if (settings.ambientMode == RenderSettings::AmbientMode::Flat) {
        // In flat mode the sky colour serves all three directions, and the equator and ground
        // colours are not read.
        f.ambientSky = f.ambientEquator = f.ambientGround = Rgb(settings.ambientSkyColor) * ai;
    } else {
        f.ambientSky = Rgb(settings.ambientSkyColor) * ai;
        f.ambientEquator = Rgb(settings.ambientEquatorColor) * ai;
        f.ambientGround = Rgb(settings.ambientGroundColor) * ai;
    }
    f.fogMode = settings.fog ? static_cast<int>(settings.fogMode) : 0;
    f.fogColor = Rgb(settings.fogColor);
    f.fogParams = {settings.fogStartDistance, settings.fogEndDistance, settings.fogDensity};
    f.global = Shader::GetGlobalColor("globalColor", Color::White());

    // Cull, order, batch.
    m.list.Clear();
    DrawBatcher::CullStats cull;
    DrawBatcher::Collect(view, m.list, &cull);
    stats_.visibleRenderers += cull.visible;
    stats_.culledRenderers += cull.culled;
    // Sorting has to come before the batches and the matrices: a batch is a run of neighbouring
    // records, and its `first` indexes the records and the matrices alike.
    DrawBatcher::Sort(m.list);
    const auto batches = DrawBatcher::MakeBatches(m.list);
    const auto& recs = m.list.records();
    m.models.resize(recs.size());
    for (size_t i = 0; i < recs.size(); ++i)
        m.models[i] = recs[i].model;
    // One fill holds the matrices of the whole camera, and each batch reads its own stretch of it.
    GlStreamBuffer& instances = Impl::Slot(m.instanceBuffers, m.cameraSlot, Impl::CAMERA_SLOTS);
    instances.Fill(GL_ARRAY_BUFFER, m.models.data(), m.models.size() * sizeof(glm::mat4));
    const GLuint instanceBuffer = instances.id();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    m.SetDefaults();

    // Called once per camera, ahead of the first blended batch or after the loop. Drawn after the
    // opaque batches, the sky can be rejected by the depth test where they cover it.
    auto drawSky = [&] {
        if (camera.clearFlags != Camera::ClearFlags::Skybox || !settings.skybox)
            return;
        const Material& sky = *settings.skybox;
        TextureRef tex = sky.GetTexture("_Tex");
        auto cube = std::dynamic_pointer_cast<Cubemap>(tex);
        // Without a valid cube map and a skybox shader nothing is drawn, and the colour the camera
        // cleared to remains.
        if (!cube || !cube->valid() || GlShaders::KindOf(sky.shader()) != GlShaders::Kind::Skybox)
            return;
        const GlTexture* gt = GlTexture::Get(*cube);
        const GlMesh* gm = GlMesh::Get(m.skyCube);
        if (!gt || !gm)
            return;
        const GlShaders::Program& p = m.shaders.Get(GlShaders::Kind::Skybox, false);
        glUseProgram(p.id);
        // Rotation only: the sky stays at infinity.
        glm::mat4 rot = view.view;
        // Replacing the fourth column removes the camera's position from the view, so moving never
        // brings the sky closer.
        rot[3] = glm::vec4(0, 0, 0, 1);
        const glm::mat4 vp = view.projection * rot;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
        const Color tint = sky.GetColor("_Tint", Color::White()) * sky.color;
        const glm::vec4 col = Color(tint * f.global).ToVec4();
        glUniform4fv(p.color, 1, glm::value_ptr(col));
        // Cube maps use unit 1, plain textures unit 0 and bones unit 2, since samplers of
        // different types in one program may not share a unit.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_CUBE_MAP, gt->id);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBindVertexArray(gm->vao);
        gm->BindInstances(instanceBuffer, 0);
        const auto& r = gm->range(0);
        glDrawElementsInstanced(r.mode, r.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(r.offset * sizeof(uint32_t)), 1);
        ++stats_.drawCalls;
        glActiveTexture(GL_TEXTURE0);
    };

    bool skyDrawn = false;
    for (const auto& b : batches) {
        const DrawRecord& head = recs[b.first];
        const Material& mat = *head.material;
        // Blended surfaces mix with what is behind them and write no depth, so a sky drawn later
        // would paint over them.
        if (b.blended && !skyDrawn) {
            drawSky();
            skyDrawn = true;
        }
        const GlMesh* gm = GlMesh::Get(*head.mesh);
        // Covers an empty mesh, for which Get returns null, and a record naming a sub-mesh the
        // mesh does not have.
        if (!gm || head.subMesh >= gm->rangeCount())
            continue;
        const GlMesh::Range& range = gm->range(head.subMesh);
        if (range.count == 0)
            continue;
        GlShaders::Kind kind = GlShaders::KindOf(mat.shader());
        if (kind == GlShaders::Kind::Skybox)
            continue; // the sky is drawn by the camera, not as an object
        // Unknown names are drawn as Lit, so that kind is checked against the known shaders. The
        // bars make the search match whole names: "Glow" is not found in "|GlowSoft|".
        if (kind == GlShaders::Kind::Lit && !Shader::Exists(mat.shader()) &&
            m.warnedShaders.find("|" + mat.shader() + "|") == std::string::npos) {
            m.warnedShaders += "|" + mat.shader() + "|";
            Log::Warning("shader \"" + mat.shader() + "\" is unknown; drawn as \"Lit\"");
        }
        // Takes both a palette and a mesh with weights; otherwise the mesh is drawn unskinned. The
        // head's palette serves the whole batch.
        const bool skinned = head.bones && gm->hasBones && !head.bones->empty();
        const GlShaders::Program& p = m.shaders.Get(kind, skinned);
        glUseProgram(p.id);
        const bool additive = mat.additive || mat.shader() == "Particles/Additive" || kind == GlShaders::Kind::Flare;
        m.SetFrameUniforms(p, additive);
        const glm::vec4 col = Color(mat.color * f.global).ToVec4();
        glUniform4fv(p.color, 1, glm::value_ptr(col));
        // Scale goes into x and y, offset into z and w.
        const glm::vec4 st(mat.mainTextureScale, mat.mainTextureOffset);
        glUniform4fv(p.texST, 1, glm::value_ptr(st));
        if (kind == GlShaders::Kind::Flare)
            glUniform1f(p.flareSize, mat.GetFloat("_Size", 0.1f));
        const Texture& tex = mat.mainTexture ? *mat.mainTexture : *m.white;
        const GlTexture* gt = GlTexture::Get(tex);
        glActiveTexture(GL_TEXTURE0);
        // White also stands in for a texture that is not two-dimensional, such as a cube map,
        // which cannot be bound to this target.
        glBindTexture(GL_TEXTURE_2D, gt && gt->target == GL_TEXTURE_2D ? gt->id : GlTexture::Get(*m.white)->id);

        if (skinned) {
            const auto& pal = *head.bones;
            // Each skinned draw takes its own slot; from the 65th in a frame on, the last buffer
            // is filled again for each.
            GlStreamBuffer& bones = Impl::Slot(m.boneBuffers, m.boneSlot, Impl::BONE_SLOTS);
            bones.Fill(GL_TEXTURE_BUFFER, pal.data(), pal.size() * sizeof(glm::mat4));
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_BUFFER, m.boneTexture);
            // The one buffer texture is pointed at this draw's buffer. Four floats a texel make a
            // matrix four texels.
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, bones.id());
            glUniform1i(p.boneCount, static_cast<GLint>(pal.size()));
            glActiveTexture(GL_TEXTURE0);
        }

        // Blending, depth writes and faces.
        if (additive) {
            // Checked ahead of ordinary blending, so an additive material adds even in a blended
            // batch. Its alpha still scales what is added.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        } else if (b.blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        // A blended surface is tested against depth but does not write it, so it cannot cut out
        // another one drawn behind it later.
        glDepthMask(b.blended ? GL_FALSE : GL_TRUE);
        if (mat.doubleSided || b.blended || range.mode == GL_LINES) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }

        glBindVertexArray(gm->vao);
        // The start of the batch is given through the pointers, as OpenGL 3.3 has no base
        // instance: a batch starting at record 5 reads from byte 320.
        gm->BindInstances(instanceBuffer, b.first * sizeof(glm::mat4));
        glDrawElementsInstanced(range.mode, range.count, GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(range.offset * sizeof(uint32_t)), static_cast<GLsizei>(b.count));
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(b.count);
        // Three instances of a 36-index range count as 36 triangles; lines add none.
        if (range.mode == GL_TRIANGLES)
            stats_.triangles += static_cast<int>(b.count) * (range.count / 3);
    }
    // No blended batch came up, so the sky is still to be drawn.
    if (!skyDrawn)
        drawSky();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);

    // The passes run with this camera's framebuffer, viewport and scissor still set, so they stay
    // within its part of the surface. Depth testing is left on for them.
    for (auto& pass : cameraPasses_)
        pass(view);
    glDisable(GL_SCISSOR_TEST);
}

// Runs a callback with a render texture bound as the target. False means it was not called, for
// want of Init or of a framebuffer; an empty callback still gives true.
bool GlRenderer::DrawInto(const RenderTexture& target, const std::function<void(int, int)>& draw)
{
    if (!ready_)
        return false;
    const GlTexture* gl = GlTexture::Get(target);
    if (!gl || !gl->framebuffer)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer);
    glViewport(0, 0, target.width(), target.height());
    glDisable(GL_SCISSOR_TEST);
    if (draw)
        draw(target.width(), target.height());
    // Goes back to the window, not to whatever was bound before, and leaves the viewport at the
    // target's size.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Copies the pixels of the target, or of the window when it is null, into a new texture. The CPU
// waits until the GPU has finished drawing them, which makes it costly in play.
std::shared_ptr<Texture> GlRenderer::Read(const RenderTexture* target)
{
    if (!ready_)
        return nullptr;
    int w = std::max(1, Screen::width());
    int h = std::max(1, Screen::height());
    GLuint fbo = 0;
    if (target) {
        const GlTexture* gl = GlTexture::Get(*target);
        if (!gl || !gl->framebuffer)
            return nullptr;
        fbo = gl->framebuffer;
        w = target->width();
        h = target->height();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    auto tex = std::make_shared<Texture>(w, h);
    tex->name = target ? target->name : "Screen";
    std::vector<Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK names a buffer of the window; a framebuffer object has none and reads from its
    // colour attachment.
    if (!fbo)
        glReadBuffer(GL_BACK);
    // Writes four bytes a pixel straight into the vector, which relies on Color32 being exactly R,
    // G, B, A bytes.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows come bottom first, as textures keep them.
    tex->SetPixels(std::move(pixels));
    return tex;
}

} // namespace engine
