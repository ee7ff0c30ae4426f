/*
 * Places root canvases over the screen, flattens each canvas's object tree into a draw list and
 * submits that list to the UI canvas. A frame system drives this: its late update places the
 * canvases, runs the layout and steps the fades, and its draw callback submits the graphics. A
 * draw list is kept until the frame count or a shared generation number changes, while the clip
 * rectangles are worked out again at every request. The list of enabled canvases lives in the
 * frame system, and canvases add and remove themselves.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponentKinds.h"

namespace engine {

namespace {

const bool registeredByName = (ComponentRegistry::Register<Canvas>("Canvas"), true);

// One number for all canvases: raising it makes every gathered list stale, since each canvas
// compares it with the value it last gathered at.
uint64_t g_generation = 0;
uint64_t g_nextOrder = 0;

// After the late hooks: fades, layout and placement; then, between the UI
// canvas's begin and end of frame, the drawing.
class CanvasFrameSystem final : public EngineSystem {
public:
    std::vector<Canvas*> canvases;
    bool registered = false;

    void Ensure()
    {
        // Registers the system only once; OnShutdown clears the flag, so the next canvas enabled
        // registers it again.
        if (!registered) {
            Engine::AddSystem(this);
            registered = true;
        }
    }
    void OnLateUpdate() override
    {
        Canvas::ForceUpdateCanvases();
        const float dt = Time::DeltaTime(), udt = Time::UnscaledDeltaTime();
        for (Canvas* c : Canvas::DrawOrder())
            for (const auto& e : c->graphicsInDrawOrder())
                e.graphic->StepFade(dt, udt);
    }
    void OnDrawUI(UICanvas& target) override
    {
        for (Canvas* c : Canvas::DrawOrder())
            c->Draw(target);
    }
    void OnShutdown() override { registered = false; }
};

CanvasFrameSystem& System()
{
    static CanvasFrameSystem system;
    return system;
}

// The box around a rectangle after its transform. All four corners are needed because a rotation
// can make any of them the extreme: corners at (±1, ±1) turned by 45 degrees give a box from about
// -1.41 to 1.41.
Rect ScreenAabb(const Transform& t, const Rect& r)
{
    const glm::mat4& m = t.localToWorldMatrix();
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec2 p : {r.min(), r.max(), glm::vec2(r.x, r.yMax()), glm::vec2(r.xMax(), r.y)}) {
        const glm::vec2 w(m * glm::vec4(p, 0.0f, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Rect::MinMax(lo, hi);
}

} // namespace

// Erasing here as well keeps a dangling pointer out of the list if the canvas is still in it when
// destroyed.
Canvas::~Canvas() { std::erase(System().canvases, this); }

void Canvas::SetScaleFactor(float scale) { scaleFactor_ = scale; }

glm::vec2 Canvas::size() const
{
    if (const RectTransform* rt = GetComponent<RectTransform>())
        return rt->rect().size();
    return pixelSize_ / appliedScale_;
}

bool Canvas::isRootCanvas() const
{
    // The search starts at the parent so that this canvas does not count as its own ancestor.
    const Transform* p = transform()->parent();
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const
{
    // The climb goes on past each canvas it finds, so the topmost one wins; with none above, the
    // canvas is its own root.
    Canvas* root = const_cast<Canvas*>(this);
    for (const Transform* p = transform()->parent(); p; p = p->parent())
        if (Canvas* c = p->gameObject()->GetComponent<Canvas>())
            root = c;
    return root;
}

void Canvas::OnEnable()
{
    if (!GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
    // Taken anew at each enable, so a canvas that is switched off and on draws after its equals.
    order_ = ++g_nextOrder;
    auto& list = System().canvases;
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
    System().Ensure();
    MarkGraphicsChanged();
    CanvasUpdateRegistry::MarkLayoutDirty();
}

void Canvas::OnDisable()
{
    std::erase(System().canvases, this);
    if (auto* rt = GetComponent<RectTransform>())
        rt->SetDrivenByCanvas(false);
    MarkGraphicsChanged();
}

void Canvas::MarkGraphicsChanged() { ++g_generation; }

std::vector<Canvas*> Canvas::DrawOrder()
{
    std::vector<Canvas*> out;
    for (Canvas* c : System().canvases)
        if (c->isActiveAndEnabled() && (c->overrideSorting_ || c->isRootCanvas()))
            out.push_back(c);
    // Render mode outranks sorting order: a camera canvas with order 10 still draws before an
    // overlay canvas with order -5. The enable order settles what is left.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        const int ma = a->renderMode_ == RenderMode::ScreenSpaceCamera ? 0 : 1;
        const int mb = b->renderMode_ == RenderMode::ScreenSpaceCamera ? 0 : 1;
        if (ma != mb)
            return ma < mb;
        if (a->sortingOrder_ != b->sortingOrder_)
            return a->sortingOrder_ < b->sortingOrder_;
        return a->order_ < b->order_;
    });
    return out;
}

void Canvas::ForceUpdateCanvases()
{
    // Every canvas is placed before the layout runs, because placing sets the root rectangles that
    // the layout starts from.
    const auto order = DrawOrder();
    for (Canvas* c : order)
        c->Place();
    CanvasUpdateRegistry::PerformLayout();
}

void Canvas::Place()
{
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !isRootCanvas()) {
        if (rt)
            rt->SetDrivenByCanvas(false);
        return;
    }
    pixelSize_ = Engine::canvas().size();
    float scale = scaleFactor_;
    // The logarithms of the two ratios are blended, so the result is a geometric mean. A 1600x2400
    // screen with an 800x300 reference has ratios 2 and 8, logarithms 1 and 3; a match of 0.5
    // gives 2, so the scale is 4, not 5.
    if (referenceResolution_.x > 0.0f && referenceResolution_.y > 0.0f) {
        const float m = std::clamp(matchWidthOrHeight_, 0.0f, 1.0f);
        const float lw = std::log2(pixelSize_.x / referenceResolution_.x);
        const float lh = std::log2(pixelSize_.y / referenceResolution_.y);
        scale = std::exp2(lw + (lh - lw) * m);
    }
    // A zero (or broken) scale would make the canvas infinitely large; the
    // last good scale stays until the screen has a size again.
    if (std::isfinite(scale) && scale > 1e-6f)
        appliedScale_ = scale;
    // With the pivot in the middle, the object sits at the screen's centre and its rectangle is
    // the pixel size divided by the scale. At 1600x2400 and scale 4 it is 400x600 units at (800,
    // 1200), which covers the screen from (0, 0) exactly.
    rt->SetDrivenByCanvas(true);
    rt->SetPivot(glm::vec2(0.5f));
    Transform* t = transform();
    const glm::vec3 place(pixelSize_ * 0.5f, 0.0f);
    if (t->position() != place)
        t->SetPosition(place);
    if (t->localScale() != glm::vec3(appliedScale_))
        t->SetLocalScale(glm::vec3(appliedScale_));
    rt->SetCanvasRect(pixelSize_ / appliedScale_);
}

const std::vector<Canvas::DrawEntry>& Canvas::graphicsInDrawOrder()
{
    // Both stamps start at the largest value, so the first request gathers. The clip rectangles
    // are not cached with the list, because a clipper can move without the list changing.
    if (gatheredFrame_ != Time::FrameCount() || gatheredGeneration_ != g_generation)
        Gather();
    UpdateClipRects();
    return entries_;
}

void Canvas::UpdateClipRects()
{
    if (clipNodes_.empty())
        return;
    clipRects_.resize(clipNodes_.size());
    // One pass is enough: Gather adds a clipper before it visits the children, so a parent's
    // rectangle is already final here. A parent spanning 0 to 100 and a child spanning 50 to 150
    // leave 50 to 100.
    for (size_t i = 0; i < clipNodes_.size(); ++i) {
        const Rect r = clipNodes_[i].clipper->ClipRectOnScreen();
        const int parent = clipNodes_[i].parent;
        clipRects_[i] = parent >= 0 ? clipRects_[static_cast<size_t>(parent)].Intersect(r) : r;
    }
    for (DrawEntry& e : entries_)
        if (e.clipped)
            e.clip = clipRects_[static_cast<size_t>(e.clipNode)];
}

void Canvas::Gather()
{
    gatheredFrame_ = Time::FrameCount();
    gatheredGeneration_ = g_generation;
    entries_.clear();
    clipNodes_.clear();
    struct Walker {
        Canvas* self;
        // Alpha, blocks and clipNode are passed by value, so what an object changes reaches its
        // descendants but not its siblings.
        void Walk(Transform* t, float alpha, bool blocks, int clipNode)
        {
            GameObject* go = t->gameObject();
            if (!go->activeInHierarchy())
                return;
            const IClipper* clipper = nullptr;
            const size_t n = go->componentCount();
            // Marks where this object's own entries begin, for dropping them again or completing
            // them after the component loop.
            size_t firstGraphic = self->entries_.size();
            for (size_t i = 0; i < n; ++i) {
                Component* c = go->GetComponentAt(i);
                const uint32_t kinds = UiComponentKinds::Of(*c);
                if (!kinds)
                    continue;
                if (kinds & UiComponentKinds::Canvas) {
                    auto* own = static_cast<Canvas*>(c);
                    if (own != self && own->enabled() && own->overrideSorting_) {
                        // Graphics found before the Canvas component are dropped, and returning
                        // here leaves out the children too.
                        self->entries_.resize(firstGraphic);
                        return; // drawn on its own
                    }
                }
                if ((kinds & UiComponentKinds::CanvasGroup) && c->enabled()) {
                    auto* g = static_cast<CanvasGroup*>(c);
                    if (g->ignoreParentGroups()) {
                        alpha = 1.0f;
                        blocks = true;
                    }
                    alpha *= std::clamp(g->alpha(), 0.0f, 1.0f);
                    blocks = blocks && g->blocksRaycasts();
                }
                // IClipper is not derived from Component, so only a dynamic_cast can reach it.
                if ((kinds & UiComponentKinds::Clipper) && c->enabled())
                    clipper = dynamic_cast<IClipper*>(c);
                if ((kinds & UiComponentKinds::Graphic) && c->enabled()) {
                    DrawEntry e;
                    e.graphic = static_cast<Graphic*>(c);
                    self->entries_.push_back(e);
                }
            }
            // The object's groups and masks count for all its graphics,
            // whatever the order of its components.
            for (size_t k = firstGraphic; k < self->entries_.size(); ++k) {
                DrawEntry& e = self->entries_[k];
                Graphic* g = e.graphic;
                e.alpha = alpha;
                e.blocksRaycasts = blocks;
                // clipNode still names the clipper above: an object's own clipper is added further
                // down and so clips its children, not its own graphics.
                e.clipped = clipNode >= 0 && g->maskable();
                e.clipNode = clipNode;
                e.visible = !clipper || clipper->showsOwnGraphic();
                if (g->canvas_.Get() != self)
                    g->canvas_ = self;
                g->depth_ = static_cast<int>(k);
            }
            if (clipper) {
                self->clipNodes_.push_back(ClipNode{clipper, clipNode});
                clipNode = static_cast<int>(self->clipNodes_.size()) - 1;
            }
            for (size_t i = 0; i < t->childCount(); ++i)
                Walk(t->GetChild(i), alpha, blocks, clipNode);
        }
    } walker{this};
    float alpha = 1.0f;
    bool blocks = true;
    // Groups above a nested canvas still fade it. The lookup starts at the parent because Walk
    // applies the canvas's own groups; an alpha of 0.5 counted twice would give 0.25.
    if (!isRootCanvas() && transform()->parent()) {
        const auto groups = CanvasGroup::Of(*transform()->parent()->gameObject());
        alpha = groups.alpha;
        blocks = groups.blocksRaycasts;
    }
    // Starting at -1 means that masks above a canvas that draws on its own do not clip it.
    walker.Walk(transform(), alpha, blocks, -1);
}

void Canvas::Draw(UICanvas& target)
{
    for (const DrawEntry& e : graphicsInDrawOrder()) {
        Graphic* g = e.graphic;
        // The rebuild must come before the test for empty vertices, which would otherwise judge
        // the old mesh.
        g->Rebuild();
        if (!e.visible || g->item_.vertices.empty())
            continue;
        Transform* t = g->transform();
        if (e.clipped) {
            // An empty clip must not be submitted, as a zero size stands for no clipping in the
            // item.
            if (e.clip.width <= 0.0f || e.clip.height <= 0.0f)
                continue;
            if (RectTransform* rt = g->rectTransform(); rt && !ScreenAabb(*t, rt->rect()).Overlaps(e.clip))
                continue; // wholly outside its masks
        }
        UIDrawItem& item = g->item_;
        item.transform = t->localToWorldMatrix();
        item.sortingOrder = sortingOrder_;
        item.clipRect = e.clipped ? glm::vec4(e.clip.x, e.clip.y, e.clip.width, e.clip.height) : glm::vec4(0.0f);
        Color tint = g->tint_;
        tint.a *= e.alpha;
        if (tint == Color::White()) {
            target.Submit(item);
            continue;
        }
        if (tint.a <= 0.0f)
            continue;
        // The tint goes into a copy, since the stored mesh is reused: at a tint of 0.5,
        // multiplying in place would give 0.5, then 0.25, then 0.125 over successive frames.
        UIDrawItem tinted = item;
        for (UIVertex& v : tinted.vertices)
            v.color = Color(v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a);
        target.Submit(tinted);
    }
}

} // namespace engine
