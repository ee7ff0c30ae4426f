#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Screen.h"

namespace enginetest {

// An engine drawing into an off-screen GL window of 160 × 120 pixels.
// Skips only when no GL 3.3 context can be made at all.
class GlFixture : public EngineFixture {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override
    {
        EngineFixture::SetUp();
        window = SharedWindow();
        if (!window)
            GTEST_SKIP() << "no GL context: " << SharedWindowError();
        engine::Screen::SetSize(kWidth, kHeight);
        engine::Engine::SetRenderer(&window->renderer());
        engine::Shader::ResetGlobals();
    }

    void TearDown() override
    {
        engine::Engine::SetRenderer(nullptr);
        EngineFixture::TearDown();
        engine::Screen::Reset();
        engine::Shader::ResetGlobals();
    }

    engine::GlRenderer& gl() { return window->glRenderer(); }

    // Steps one frame and reads it back.
    std::shared_ptr<engine::Texture> Frame()
    {
        gl().RequestCapture();
        Step();
        auto t = gl().TakeCapture();
        EXPECT_TRUE(t);
        return t;
    }

    engine::Camera* AddCamera(const glm::vec3& at, const glm::vec3& lookAt, engine::Color background = {0, 0, 0, 1})
    {
        auto* go = engine::GameObject::Create("Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition(at);
        go->transform()->LookAt(lookAt);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
        cam->backgroundColor = background;
        return cam;
    }

    engine::MeshRenderer* AddMesh(std::shared_ptr<engine::Mesh> mesh, engine::MaterialRef material, const glm::vec3& at,
                                  const char* name = "Mesh")
    {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }

    static engine::MaterialRef MakeMaterial(const std::string& shader, engine::Color color)
    {
        auto m = std::make_shared<engine::Material>(shader);
        m->color = color;
        return m;
    }

    // The colour at a pixel (from the bottom left) as 0..1 floats.
    static engine::Color At(const engine::Texture& t, int x, int y)
    {
        const engine::Color32 c = t.GetPixel(x, y);
        return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    static engine::Color At(const engine::Texture& t, const glm::vec3& screen)
    {
        return At(t, static_cast<int>(screen.x), static_cast<int>(screen.y));
    }

    // One window for the whole test process: made on first use and kept
    // open to the end (Mesa's driver loses a little memory each time a
    // context is torn down, which the leak checker would report).
    static engine::Window* SharedWindow()
    {
        static engine::Window* shared = [] {
            auto* w = new engine::Window();
            if (!w->Open("render test", kWidth, kHeight, &SharedWindowError(), engine::Window::Mode::Offscreen)) {
                delete w;
                return static_cast<engine::Window*>(nullptr);
            }
            return w;
        }();
        return shared;
    }
    static std::string& SharedWindowError()
    {
        static std::string error;
        return error;
    }

    engine::Window* window = nullptr;
};

// Colour channels within a tolerance (alpha ignored).
inline ::testing::AssertionResult Near(const engine::Color& got, const engine::Color& want, float tol = 4.0f / 255.0f)
{
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r
                                         << ", " << want.g << ", " << want.b << ") within " << tol;
}

} // namespace enginetest
