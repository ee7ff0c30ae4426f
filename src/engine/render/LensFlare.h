#pragma once

#include "engine/render/Primitives.h"
#include "engine/render/RendererComponent.h"

namespace engine {

// A glow at its object's place that always faces the screen and keeps its
// size on screen (`brightness` is its height as a fraction of the view's),
// added over what is drawn; geometry in front of it hides it. Its picture
// is `texture`, or a soft round glow when none is set.
class LensFlare : public RendererComponent {
public:
    LensFlare();

    static void RegisterFields(ComponentFields<LensFlare>& f)
    {
        f.Field("brightness", &LensFlare::brightness);
        f.Field("color", &LensFlare::color);
        f.Field("texture", &LensFlare::texture);
    }

    float brightness = 0.15f;
    Color color = Color::White();
    TextureRef texture;

    Bounds worldBounds() const override;
    void CollectDraws(const RenderView& view, DrawList& out) const override;
    void PrepareFrame() override;

private:
    MaterialRef material_;
};

} // namespace engine
