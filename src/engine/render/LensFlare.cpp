/*
 * Draws a glow as one additive quad at its object's position. PrepareFrame copies the public
 * fields into the flare's own material, and CollectDraws then emits a record that points at that
 * material and at a quad shared by all flares. No facing or screen size is worked out here: the
 * record carries only a position, and the size travels as the material's `_Size`. A changed colour
 * or texture therefore shows only after the next PrepareFrame.
 */
#include "engine/render/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace engine {

namespace {
const std::shared_ptr<Mesh>& FlareQuad()
{
    static const std::shared_ptr<Mesh> quad = Primitives::Quad(2.0f);
    return quad;
}

// A round glow falling off to nothing at the edge.
const TextureRef& Glow()
{
    // Built once, on the first call, and shared by every flare without a texture.
    static const TextureRef glow = [] {
        constexpr int kSize = 64;
        auto t = std::make_shared<Texture>(kSize, kSize);
        t->name = "FlareGlow";
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Samples at pixel centres, so the picture is symmetric: x = 0 gives -0.984 and x
                // = 63 gives 0.984.
                const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
                // The corners lie further out than 1; the clamp makes them black instead of
                // letting the square brighten them again.
                const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                const float a = std::pow(1.0f - r, 2.0f);
                const auto v = static_cast<uint8_t>(std::lround(a * 255.0f));
                // The falloff is in the colour, not in alpha, because black adds nothing in
                // additive drawing. Halfway out, 0.5 squared is 0.25, stored as 64.
                t->SetPixel(x, y, Color32{v, v, v, 255});
            }
        }
        t->wrapMode = TextureWrapMode::Clamp;
        t->Apply();
        return t;
    }();
    return glow;
}
} // namespace

LensFlare::LensFlare() : material_(std::make_shared<Material>("LensFlare"))
{
    material_->name = "LensFlare";
    material_->additive = true;
    materials_ = {material_};
}

// The box is tiny whatever the brightness, since the glow has no fixed size in the world.
Bounds LensFlare::worldBounds() const { return Bounds(transform()->position(), glm::vec3(0.01f)); }

void LensFlare::PrepareFrame()
{
    material_->color = color;
    material_->mainTexture = texture ? texture : Glow();
    material_->SetFloat("_Size", std::max(0.0f, brightness));
}

void LensFlare::CollectDraws(const RenderView& view, DrawList& out) const
{
    if (brightness <= 0.0f)
        return;
    DrawRecord r;
    // The record holds raw pointers: the static quad and `material_` own what they point to.
    r.mesh = FlareQuad().get();
    r.material = material_.get();
    // Only the translation is set, so the object's rotation and scale have no effect.
    r.model = glm::mat4(1.0f);
    r.model[3] = glm::vec4(transform()->position(), 1.0f);
    r.layer = layer();
    r.sortDistance = view.SortDistance(transform()->position());
    out.Add(r);
}

const bool registeredByName = (ComponentRegistry::Register<LensFlare>("LensFlare"), true);

} // namespace engine
