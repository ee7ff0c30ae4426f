/*
 * Turns a camera's settings and its object's transform into matrices, a per-frame RenderView, and
 * conversions between world, viewport and screen points. Sizes come from the target texture when
 * one is set and from the window otherwise, and are worked out anew on each call, so aspect and
 * projection follow a resize without any update step. Enabled cameras sit in one shared list,
 * which OnEnable and OnDisable maintain and the static lookups read.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// A function-local static is built on first use, so the order of static initialisation across
// files doesn't matter. The pointers are borrowed.
std::vector<Camera*>& Enabled()
{
    static std::vector<Camera*> list;
    return list;
}
// Starts at 1, leaving 0 for a camera that was never enabled. Enabling again takes a new number,
// so the camera then loses ties to those enabled before.
uint64_t nextEnableOrder = 1;
} // namespace

Camera::Camera() = default;

Camera::~Camera()
{
    // The target lists its cameras by raw pointer, so the link must be cut before this object
    // goes.
    SetTargetTexture(nullptr);
    auto& list = Enabled();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::array<float, 32> Camera::layerCullDistances() const
{
    // Starts as all zeros, so layers past the end of the stored list read 0. The stored list is
    // also a registered field, so its length and signs are checked here and not only in the
    // setter.
    std::array<float, 32> d{};
    for (size_t i = 0; i < d.size() && i < layerCullDistances_.size(); ++i)
        d[i] = std::max(0.0f, layerCullDistances_[i]);
    return d;
}

void Camera::SetLayerCullDistances(const std::vector<float>& distances)
{
    layerCullDistances_.assign(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(32, distances.size())));
}

void Camera::SetTargetTexture(RenderTextureRef target)
{
    // Setting the same target again must not list this camera twice.
    if (target_ == target)
        return;
    // Leave the old target's list while target_ still points to it.
    if (target_) {
        auto& cams = target_->cameras_;
        cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
    }
    target_ = std::move(target);
    if (target_)
        target_->cameras_.push_back(this);
}

int Camera::SurfaceWidth() const { return target_ ? target_->width() : std::max(1, Screen::width()); }
int Camera::SurfaceHeight() const { return target_ ? target_->height() : std::max(1, Screen::height()); }

int Camera::pixelWidth() const
{
    // The left edge is clamped first, then the width to what remains beside it: x 0.75 and width
    // 0.5 on an 800 pixel surface give 0.25, so 200 pixels. The result is at least 1, which keeps
    // aspect() from dividing by zero.
    const float w = std::clamp(rect.z, 0.0f, 1.0f - std::clamp(rect.x, 0.0f, 1.0f));
    return std::max(1, static_cast<int>(std::lround(w * static_cast<float>(SurfaceWidth()))));
}

int Camera::pixelHeight() const
{
    const float h = std::clamp(rect.w, 0.0f, 1.0f - std::clamp(rect.y, 0.0f, 1.0f));
    return std::max(1, static_cast<int>(std::lround(h * static_cast<float>(SurfaceHeight()))));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

glm::mat4 Camera::projectionMatrix() const
{
    // Near stays above zero and far stays beyond near, since equal planes would divide by zero in
    // the matrix. Near 0.3 with far 0.1 gives a far of about 0.30003.
    const float n = std::max(1e-4f, nearClipPlane);
    const float f = std::max(n * 1.0001f, farClipPlane);
    if (orthographic) {
        // Half extents: size 5 at an aspect of 2 shows 20 by 10 units.
        const float h = orthographicSize;
        const float w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    const float fov = std::clamp(fieldOfView, 1e-3f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect(), n, f);
}

glm::mat4 Camera::worldToCameraMatrix() const
{
    const Transform* t = transform();
    // The camera's place without its scale; +z forward becomes GL's −z.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    // The inverse is applied first, then the flip of z, so a point 5 units ahead ends at z = −5.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

RenderView Camera::MakeView() const
{
    RenderView v;
    v.camera = this;
    v.view = worldToCameraMatrix();
    v.projection = projectionMatrix();
    const Transform* t = transform();
    v.position = t->position();
    v.forward = t->forward();
    v.up = t->up();
    v.right = t->right();
    v.orthographic = orthographic;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.pixelWidth = pixelWidth();
    v.pixelHeight = pixelHeight();
    v.cullingMask = cullingMask.value;
    v.layerCullDistances = layerCullDistances();
    // Kept last, after the fields above are filled.
    v.UpdateDerived();
    return v;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const
{
    const glm::vec4 cam = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * cam;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -cam.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const
{
    return {rect.x * static_cast<float>(SurfaceWidth()) + v.x * static_cast<float>(pixelWidth()),
            rect.y * static_cast<float>(SurfaceHeight()) + v.y * static_cast<float>(pixelHeight()), v.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const
{
    return {(s.x - rect.x * static_cast<float>(SurfaceWidth())) / static_cast<float>(pixelWidth()),
            (s.y - rect.y * static_cast<float>(SurfaceHeight())) / static_cast<float>(pixelHeight()), s.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const
{
    // Undoes the projection by hand, because z here is a distance and not a clip depth. With a 90
    // degree field of view t is 1, so the top edge (y = 1) at distance 10 lies 10 units up.
    const float nx = v.x * 2.0f - 1.0f;
    const float ny = v.y * 2.0f - 1.0f;
    glm::vec3 cam;
    if (orthographic) {
        cam = {nx * orthographicSize * aspect(), ny * orthographicSize, -v.z};
    } else {
        const float t = std::tan(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)) * 0.5f);
        cam = {nx * v.z * t * aspect(), ny * v.z * t, -v.z};
    }
    return glm::vec3(glm::inverse(worldToCameraMatrix()) * glm::vec4(cam, 1.0f));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const glm::vec3& v) const
{
    // Two points at the same viewport position, one unit apart in depth, give the direction; the z
    // passed in is ignored. Orthographic rays come out parallel, perspective ones spread.
    const glm::vec3 nearPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    const glm::vec3 farPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const glm::vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Camera* Camera::main()
{
    Camera* best = nullptr;
    // Depth plays no part here: among tagged cameras the lowest enable order wins.
    for (Camera* c : Enabled())
        if (c->gameObject() && c->gameObject()->CompareTag("MainCamera") && (!best || c->enableOrder_ < best->enableOrder_))
            best = c;
    return best;
}

std::vector<Camera*> Camera::allCameras()
{
    // Sorts a copy, so the caller can enable or disable cameras while walking the result.
    std::vector<Camera*> list = Enabled();
    std::stable_sort(list.begin(), list.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth)
            return a->depth < b->depth;
        return a->enableOrder_ < b->enableOrder_;
    });
    return list;
}

void Camera::OnEnable()
{
    auto& list = Enabled();
    // A repeated call keeps the camera's place and number.
    if (std::find(list.begin(), list.end(), this) == list.end()) {
        enableOrder_ = nextEnableOrder++;
        list.push_back(this);
    }
}

void Camera::OnDisable()
{
    auto& list = Enabled();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Registration runs as a side effect of initialising this constant; the comma operator supplies
// the bool.
const bool registeredByName = (ComponentRegistry::Register<Camera>("Camera"), true);

} // namespace engine
