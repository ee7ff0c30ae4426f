/*
 * Keeps the picture of a canvas element up to date with as little work as possible. Setters and
 * rectangle changes raise dirty flags, and Rebuild later turns them into a draw item: texture
 * sources first, then the mesh from OnPopulateMesh, then the enabled mesh modifiers. The tint is
 * held apart from the mesh, so a fade stepped by StepFade changes it without a rebuild. Enabling
 * and disabling also tell Canvas that its set of graphics changed.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/UiComponentKinds.h"

namespace engine {

void Graphic::SetColor(const Color& c)
{
    if (c == color_)
        return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetTintColor(const Color& c)
{
    // A running fade is dropped first, or the next StepFade would overwrite the tint set here.
    fade_.active = false;
    tint_ = c;
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale)
{
    // Written as a negation so that a NaN duration also takes the immediate path, which keeps
    // StepFade's division by duration defined.
    if (!(duration > 0.0f)) {
        SetTintColor(target);
        return;
    }
    // The fade starts from the current tint, so one that interrupts another continues from the
    // colour reached so far.
    fade_ = Fade{true, ignoreTimeScale, tint_, target, duration, 0.0f};
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    Color target = tint_;
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale);
}

void Graphic::StepFade(float deltaTime, float unscaledDeltaTime)
{
    if (!fade_.active)
        return;
    fade_.elapsed += fade_.ignoreTimeScale ? unscaledDeltaTime : deltaTime;
    // With a duration of 0.5 and 0.125 elapsed, t is 0.25; a long frame that overshoots is held at
    // 1 and ends the fade.
    const float t = std::clamp(fade_.elapsed / fade_.duration, 0.0f, 1.0f);
    tint_ = Color::Lerp(fade_.from, fade_.to, t);
    if (t >= 1.0f)
        fade_.active = false;
}

RectTransform* Graphic::rectTransform() const
{
    // The lookup is cached once it succeeds and is repeated while the result is null.
    if (!rect_)
        rect_ = GetComponent<RectTransform>();
    return rect_;
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }
void Graphic::SetMaterialDirty() { materialDirty_ = true; }
void Graphic::SetLayoutDirty() { CanvasUpdateRegistry::MarkLayoutDirty(); }

void Graphic::SetAllDirty()
{
    SetVerticesDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

void Graphic::OnEnable()
{
    if (!rectTransform())
        rect_ = gameObject()->AddComponent<RectTransform>();
    SetAllDirty();
    Canvas::MarkGraphicsChanged();
}

void Graphic::OnDisable()
{
    SetLayoutDirty();
    Canvas::MarkGraphicsChanged();
    canvas_.Reset();
    depth_ = -1;
}

void Graphic::Rebuild()
{
    OnBeforeRebuild();
    RectTransform* rt = rectTransform();
    // Comparing versions catches a rectangle change even if no dirty mark came with it. The built
    // version starts at the largest value and is taken again on each mesh build.
    if (rt && rt->rectVersion() != builtRectVersion_)
        verticesDirty_ = true;
    if (materialDirty_) {
        item_.texture = mainTexture();
        item_.image = mainImage();
        item_.liveTexture = mainLiveTexture();
        materialDirty_ = false;
    }
    if (!verticesDirty_)
        return;
    // Cleared before the build, so a mark raised while the mesh is being populated survives until
    // the next Rebuild.
    verticesDirty_ = false;
    builtRectVersion_ = rt ? rt->rectVersion() : 0;
    scratch_.Clear();
    OnPopulateMesh(scratch_);
    for (size_t i = 0; i < gameObject()->componentCount(); ++i) {
        Component* c = gameObject()->GetComponentAt(i);
        // The kind bits filter out other components before the costlier dynamic_cast.
        if (!(UiComponentKinds::Of(*c) & UiComponentKinds::MeshModifier))
            continue;
        if (auto* modifier = dynamic_cast<IMeshModifier*>(c); modifier && c->enabled())
            modifier->ModifyMesh(scratch_);
    }
    scratch_.FillDrawItem(item_);
}

Rect Graphic::GetPixelAdjustedRect() const
{
    RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh)
{
    const Rect r = GetPixelAdjustedRect();
    // Indices are offset by the vertices already present, so the quad can be appended to a mesh
    // that is not empty.
    const auto start = static_cast<uint32_t>(vh.currentVertCount());
    vh.AddVert({r.x, r.y, 0.0f}, color_, {0.0f, 0.0f});
    vh.AddVert({r.x, r.yMax(), 0.0f}, color_, {0.0f, 1.0f});
    vh.AddVert({r.xMax(), r.yMax(), 0.0f}, color_, {1.0f, 1.0f});
    vh.AddVert({r.xMax(), r.y, 0.0f}, color_, {1.0f, 0.0f});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

bool Graphic::Raycast(const glm::vec2& screenPoint) const
{
    RectTransform* rt = rectTransform();
    if (!rt)
        return false;
    // Outside the corners' screen bounds: a miss, without the inverse matrix.
    const Rect r = rt->rect();
    const glm::mat4& m = transform()->localToWorldMatrix();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    // Rotation can make any corner the extreme one, so all four are transformed. A 100 by 100
    // square turned by 45 degrees has bounds about 141 wide, which is why a point inside them
    // still needs the exact test below.
    for (const glm::vec2 p : {r.min(), r.max(), glm::vec2(r.x, r.yMax()), glm::vec2(r.xMax(), r.y)}) {
        const glm::vec2 w(m * glm::vec4(p, 0.0f, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    if (screenPoint.x < lo.x || screenPoint.y < lo.y || screenPoint.x > hi.x || screenPoint.y > hi.y)
        return false;
    return rt->ContainsScreenPoint(screenPoint);
}

} // namespace engine
