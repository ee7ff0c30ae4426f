#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Canvas;

// Changes the mesh of the graphic on its object after the graphic built it
// (shadows, outlines, gradients). The graphic calls every enabled modifier
// of its object, in component order.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// The base of everything a canvas draws: a mesh built over the object's
// rectangle, a colour and a texture. The mesh is built by OnPopulateMesh
// (replace it in a subclass) and then handed to the object's mesh modifiers;
// it is rebuilt only when asked (SetVerticesDirty, done by every setter that
// changes the picture and by rectangle size changes) and the texture is
// looked up again when the material is marked dirty.
class Graphic : public Component, public IRectChangeReceiver {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget_).Field("maskable", &Graphic::maskable_);
    }

    Color color() const { return color_; }
    void SetColor(const Color& c);
    // Ray casts (pointer events) hit this graphic.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    // Clipped by the masks above it.
    bool maskable() const { return maskable_; }
    void SetMaskable(bool v) { maskable_ = v; }

    // A colour multiplied in when drawn, beside `color` (selectable
    // transitions and fades set it); CrossFadeColor moves it over time.
    Color tintColor() const { return tint_; }
    void SetTintColor(const Color& c);
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // Steps a running cross-fade (the canvases call it each frame).
    void StepFade(float deltaTime, float unscaledDeltaTime);
    bool fading() const { return fade_.active; }

    // The packaged texture (a resource path) or the run-time picture used.
    virtual std::string mainTexture() const { return {}; }
    virtual std::shared_ptr<const UITexture> mainImage() const { return nullptr; }
    virtual std::shared_ptr<const Texture> mainLiveTexture() const { return nullptr; }

    RectTransform* rectTransform() const;
    // The canvas that draws this graphic (found when the canvas gathers its
    // graphics), and the graphic's place in that canvas's draw order.
    Canvas* canvas() const { return canvas_.Get(); }
    int depth() const { return depth_; }

    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    void SetAllDirty();
    bool verticesDirty() const { return verticesDirty_; }

    // Builds the mesh now when marked (the canvases call it before drawing).
    void Rebuild();
    // The last built mesh with its texture, in the object's local space.
    const UIDrawItem& drawItem() const { return item_; }

    // Whether a screen point hits this graphic (inside its rectangle).
    virtual bool Raycast(const glm::vec2& screenPoint) const;

    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
    void OnEnable() override;
    void OnDisable() override;

protected:
    Graphic() = default;

    // Fills the mesh: by default one quad over the rectangle in `color`.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Called by Rebuild first, to mark the mesh dirty for reasons of its own.
    virtual void OnBeforeRebuild() {}
    // The rectangle rounded to whole pixels is not used: meshes are exact.
    Rect GetPixelAdjustedRect() const;

private:
    friend class Canvas;

    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool raycastTarget_ = true;
    bool maskable_ = true;

    struct Fade {
        bool active = false;
        bool ignoreTimeScale = false;
        Color from, to;
        float duration = 0.0f;
        float elapsed = 0.0f;
    } fade_;

    mutable RectTransform* rect_ = nullptr;
    Ref<Canvas> canvas_;
    int depth_ = -1;
    uint64_t builtRectVersion_ = ~uint64_t(0);
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    UIDrawItem item_;
    VertexHelper scratch_;
};

} // namespace engine
