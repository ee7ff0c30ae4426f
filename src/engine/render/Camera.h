#pragma once

#include <array>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/base/Color.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Ray.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderView.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// A view into the scene: it looks along its object's forward (+z) with its
// up (+y), in perspective (vertical field of view) or orthographic (half
// height `orthographicSize`). Every enabled camera on an active object
// draws each frame, lower `depth` first, into its target texture or into
// its `rect` of the window (x, y, width, height as fractions, from the
// bottom left). Objects on layers outside `cullingMask`, and objects
// farther than their layer's cull distance (0: the far plane), are not
// drawn.
//
// Points: viewport points are fractions of the camera's rect (0..1 from the
// bottom left) with z the distance in front of the camera; screen points
// are pixels of the window (or the target texture) from the bottom left.
class Camera : public Component {
public:
    enum class ClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

    Camera();
    ~Camera() override;

    static void RegisterFields(ComponentFields<Camera>& f)
    {
        f.Field("fieldOfView", &Camera::fieldOfView);
        f.Field("nearClipPlane", &Camera::nearClipPlane);
        f.Field("farClipPlane", &Camera::farClipPlane);
        f.Field("orthographic", &Camera::orthographic);
        f.Field("orthographicSize", &Camera::orthographicSize);
        f.Field("clearFlags", &Camera::clearFlags);
        f.Field("backgroundColor", &Camera::backgroundColor);
        f.Field("cullingMask", &Camera::cullingMask);
        f.Field("depth", &Camera::depth);
        f.Field("rect", &Camera::rect);
        f.Field("layerCullDistances", &Camera::layerCullDistances_);
    }

    float fieldOfView = 60.0f; // degrees, vertical
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    LayerMask cullingMask{-1};
    float depth = 0.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};

    // 32 distances, one per layer; a shorter list leaves the rest at 0,
    // negative distances are taken as 0.
    std::array<float, 32> layerCullDistances() const;
    void SetLayerCullDistances(const std::vector<float>& distances);

    const RenderTextureRef& targetTexture() const { return target_; }
    // Null draws to the window again.
    void SetTargetTexture(RenderTextureRef target);

    // Pixel size of what it draws into: its rect of the window (Screen
    // size) or of its target texture.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 projectionMatrix() const;
    // World to camera space (GL convention: the camera looks down −z).
    glm::mat4 worldToCameraMatrix() const;
    // This frame's view: matrices, frustum, mask and distances.
    RenderView MakeView() const;

    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const;
    Ray ScreenPointToRay(const glm::vec3& screen) const;

    // The first enabled camera tagged "MainCamera", else null.
    static Camera* main();
    // Enabled cameras on active objects, by depth (then by when they were enabled).
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderTexture;
    // Pixel size of the whole surface it draws into (window or target).
    int SurfaceWidth() const;
    int SurfaceHeight() const;

    std::vector<float> layerCullDistances_;
    RenderTextureRef target_;
    uint64_t enableOrder_ = 0;
};

} // namespace engine
