#pragma once

#include <functional>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Transform;
}

namespace korvan {

// A mesh placed before a trick spot whose vertex colours fade in when the
// player's rider comes within range along the course, and fade out once the
// rider has passed its pivot.
class TrickHint : public engine::Component {
public:
    // The hint mesh on the same object (the render seam installs them):
    // its vertex count, and new vertex colours for it.
    static engine::Hook<size_t(TrickHint&)> meshVertexCount;
    static engine::Hook<void(TrickHint&, const std::vector<engine::Color>&)> setMeshColours;

    std::vector<engine::Color> vertColours;
    float time = 0.0f;
    engine::Transform* target = nullptr;
    engine::Color startColor = engine::Color::White();
    float fadeTime = 1.0f;
    float showRange = 0.0f;
    engine::Transform* pivot = nullptr;
    bool isShown = true;

    void Show(bool show) { isShown = show; }
    // One frame of d real seconds.
    void Step(float d);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void WriteColours();

    std::vector<engine::Color> faded_;
    bool filled_ = false;
};

} // namespace korvan
