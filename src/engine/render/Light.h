#pragma once

#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// The sun: a directional light shining along its object's forward (+z),
// with a colour and an intensity. The renderer lights with the brightest
// enabled one. `shadowDistance` is how far from the camera its shadows
// reach (kept for the quality settings; the course's shadows are baked
// and drawn as blobs).
class Light : public Component {
public:
    enum class Type { Directional = 1 };

    Light();
    ~Light() override;

    static void RegisterFields(ComponentFields<Light>& f)
    {
        f.Field("type", &Light::type);
        f.Field("color", &Light::color);
        f.Field("intensity", &Light::intensity);
        f.Field("shadowDistance", &Light::shadowDistance);
        f.Field("cullingMask", &Light::cullingMask);
        f.Field("tintBaked", &Light::tintBaked);
    }

    Type type = Type::Directional;
    Color color{1.0f, 0.957f, 0.839f, 1.0f};
    float intensity = 1.0f;
    float shadowDistance = 50.0f;
    int cullingMask = -1;
    // Materials whose light is baked in (unlit and vertex-lit ones) take
    // this light's colour × intensity as a tint on the layers it lights: a
    // light aimed at a few layers can so mark what stands on them.
    bool tintBaked = false;

    // The light the renderer uses: the brightest enabled directional light
    // on an active object, else null.
    static Light* Sun();
    // The light of things on a layer: the brightest enabled light whose
    // culling mask holds the layer, else null (ambient light only). With
    // every mask left at everything this is the sun for every layer.
    static Light* ForLayer(int layer);
    static const std::vector<Light*>& Enabled();

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
