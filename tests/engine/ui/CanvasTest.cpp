// Canvases: placement and scale on the screen, draw order, canvas groups,
// masks, and rebuilding only what changed.

#include <cmath>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Canvas;

class CanvasTest : public uitest::UiFixture {};

// A canvas seam of a given size (a window being minimised reports 0 × 0).
class SizedCanvas final : public engine::UICanvas {
public:
    glm::vec2 size() const override { return size_; }
    // Emptied at the start of each frame, so the items seen after a Step are those of the last
    // frame.
    void BeginFrame() override { items.clear(); }
    void Submit(const engine::UIDrawItem& item) override { items.push_back(item); }
    glm::vec2 size_{1000.0f, 800.0f};
    std::vector<engine::UIDrawItem> items;
};

// Puts each vertex through the item's transform, as drawing would. A division by a zero scale or
// size shows up here as an infinity or a NaN on x or y.
bool AllFinite(const engine::UIDrawItem& item)
{
    for (const auto& v : item.vertices) {
        const glm::vec4 p = item.transform * glm::vec4(v.position, 1.0f);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    return true;
}

TEST_F(CanvasTest, TheReferenceResolutionSetsTheScaleAndAScreenWithoutSizeKeepsTheLastGoodOne)
{
    SizedCanvas sized;
    engine::Engine::SetCanvas(&sized);
    Canvas* c = MakeCanvas();
    // Both axes agree here: 1000 / 500 and 800 / 400 are 2, so the match weight does not matter
    // yet. The canvas size is the screen divided by the scale, 500 × 400.
    c->SetReferenceResolution({500, 400});
    auto* img = MakeImage(c->transform(), "img", {10, 10}, {100, 50});
    (void)img;
    Step();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 2.0f);
    EXPECT_EQ(c->size(), glm::vec2(500, 400));
    // A weight of 1 follows the height alone: 400 / 400 = 1.
    c->SetMatchWidthOrHeight(1.0f);
    sized.size_ = {2000, 400}; // wide: width would say 4, height says 1
    Step();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 1.0f);
    // Halfway between the axes the scales are blended by powers: 4^0.5 × 1^0.5 = 2, where a plain
    // average would give 2.5.
    c->SetMatchWidthOrHeight(0.5f);
    Step();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 2.0f); // the geometric mean of 4 and 1

    // A screen of 0 × 0 would give a scale of 0, and dividing by that would spoil each transform.
    // The scale stays at 2, so the size is 0 / 2 = 0, and the image is still submitted with finite
    // corners.
    sized.size_ = {0, 0};
    Step();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 2.0f);
    EXPECT_EQ(c->size(), glm::vec2(0, 0));
    ASSERT_EQ(sized.items.size(), 1u);
    EXPECT_TRUE(AllFinite(sized.items[0]));

    // A reference of zero would mean dividing the screen by zero. Neither this nor the zero factor
    // below may disturb the scale of 2.
    c->SetReferenceResolution({0, 0});
    c->SetScaleFactor(0.0f); // set by hand: refused too
    sized.size_ = {1000, 800};
    Step();
    EXPECT_FLOAT_EQ(c->scaleFactor(), 2.0f);
    EXPECT_TRUE(AllFinite(sized.items[0]));
    // The engine holds a pointer to the local canvas, so the fixture's own one must be put back
    // before the local goes out of scope.
    engine::Engine::SetCanvas(&canvas);
}

TEST_F(CanvasTest, GraphicsAreDrawnInHierarchyOrderAndCanvasesBySortingOrder)
{
    Canvas* top = MakeCanvas("top");
    top->SetSortingOrder(5);
    Canvas* bottom = MakeCanvas("bottom");
    auto* a = MakeImage(top->transform(), "a", {0, 0}, {10, 10});
    auto* b = MakeImage(bottom->transform(), "b", {0, 0}, {10, 10});
    auto* b1 = MakeImage(b->transform(), "b1", {0, 0}, {10, 10});
    auto* b2 = MakeImage(bottom->transform(), "b2", {0, 0}, {10, 10});
    // The textures serve as labels that tell the submitted items apart.
    a->SetTexture("A.png");
    b->SetTexture("B.png");
    b1->SetTexture("B1.png");
    b2->SetTexture("B2.png");
    Step();
    std::vector<std::string> order;
    for (const auto& item : canvas.items())
        order.push_back(item.texture);
    // The bottom canvas was made second but has the lower sorting order, so it is drawn first.
    // Inside it a parent comes before its child, and the child before the parent's next sibling:
    // b, b1, b2.
    EXPECT_EQ(order, (std::vector<std::string>{"B.png", "B1.png", "B2.png", "A.png"}));
    EXPECT_EQ(canvas.items().back().sortingOrder, 5);
    // A quad at its place on the screen (canvas units are pixels at scale 1).
    const auto& item = canvas.items().back();
    // The last item is the image "a", 10 × 10 at the origin, and its vertex 2 is the corner at
    // (10, 10).
    const glm::vec4 p = item.transform * glm::vec4(item.vertices[2].position, 1.0f);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
}

TEST_F(CanvasTest, CanvasGroupsFadeAndLetRaysThrough)
{
    Canvas* c = MakeCanvas();
    auto* panel = MakeRect(c->transform(), "panel", {0, 0}, {100, 100});
    auto* group = panel->gameObject()->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(0.5f);
    auto* inner = MakeRect(panel->transform(), "inner", {0, 0}, {100, 100});
    inner->gameObject()->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    auto* img = inner->gameObject()->AddComponent<engine::Image>();
    img->SetColor({1, 1, 1, 0.8f});
    Step();
    ASSERT_EQ(canvas.items().size(), 1u);
    // Nested groups multiply with each other and with the graphic's own alpha: 0.5 × 0.5 × 0.8 =
    // 0.2.
    EXPECT_FLOAT_EQ(canvas.items()[0].vertices[0].color.a, 0.2f);

    group->SetBlocksRaycasts(false);
    group->SetInteractable(false);
    // The inner group was left interactable; the answer comes from the outer one, so a group's
    // refusal reaches down through groups nested in it.
    EXPECT_FALSE(engine::CanvasGroup::Of(*inner->gameObject()).interactable);
    Step();
    // The raycaster is called directly, so the event data needs no event system here.
    engine::PointerEventData data(nullptr);
    data.position = {50, 50};
    std::vector<engine::RaycastResult> hits;
    c->GetComponent<engine::GraphicRaycaster>()->Raycast(data, hits);
    EXPECT_TRUE(hits.empty());

    // The product is now 0 whatever the inner group says, and the image is not submitted at all.
    group->SetAlpha(0.0f);
    Step();
    EXPECT_TRUE(canvas.items().empty()); // nothing to see
}

TEST_F(CanvasTest, MasksClipAndCullTheirChildren)
{
    Canvas* c = MakeCanvas();
    auto* view = MakeRect(c->transform(), "view", {100, 100}, {200, 100});
    view->gameObject()->AddComponent<engine::RectMask>();
    auto* inside = MakeImage(view->transform(), "inside", {10, 10}, {50, 50});
    // Starts at x = 100 + 500 = 600, well past the view's right edge at 300, so it is culled and
    // not merely clipped.
    auto* outside = MakeImage(view->transform(), "outside", {500, 10}, {50, 50});
    inside->SetTexture("in.png");
    outside->SetTexture("out.png");
    auto* masked = MakeImage(c->transform(), "masked", {400, 400}, {100, 100});
    // The mask's own image is not drawn, which is why two items are expected below and not three.
    masked->gameObject()->AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
    auto* child = MakeImage(masked->transform(), "child", {50, 50}, {100, 100});
    child->SetTexture("child.png");
    Step();
    ASSERT_EQ(canvas.items().size(), 2u);
    EXPECT_EQ(canvas.items()[0].texture, "in.png");
    // A clip rectangle is a position and a size, not two corners: 200 × 100 at (100, 100).
    EXPECT_EQ(canvas.items()[0].clipRect, glm::vec4(100, 100, 200, 100));
    EXPECT_EQ(canvas.items()[1].texture, "child.png");
    EXPECT_EQ(canvas.items()[1].clipRect, glm::vec4(400, 400, 100, 100));

    // The mask's hidden graphic still takes rays; the clipped part of its child does not.
    engine::PointerEventData data(nullptr);
    std::vector<engine::RaycastResult> hits;
    data.position = {450, 450};
    c->GetComponent<engine::GraphicRaycaster>()->Raycast(data, hits);
    // The point lies on both the mask (400 to 500) and its child (450 to 550). The child is drawn
    // over its parent, so it is hit first.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name(), "child");
    EXPECT_EQ(hits[1].gameObject->name(), "masked");
    hits.clear();
    // Inside the child's 450 to 550 but past the mask's edge at 500, so the clipped part takes no
    // ray.
    data.position = {520, 520};
    c->GetComponent<engine::GraphicRaycaster>()->Raycast(data, hits);
    EXPECT_TRUE(hits.empty());
}

// A graphic that counts its mesh builds.
class CountingGraphic : public engine::Graphic {
public:
    int builds = 0;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override
    {
        ++builds;
        // The base class still fills the mesh; without it there would be no vertices for the
        // colour checks to read.
        engine::Graphic::OnPopulateMesh(vh);
    }
};

TEST_F(CanvasTest, MeshesAreRebuiltOnlyWhenAskedOrResized)
{
    Canvas* c = MakeCanvas();
    auto* rt = MakeRect(c->transform(), "g", {0, 0}, {10, 10});
    auto* g = rt->gameObject()->AddComponent<CountingGraphic>();
    // Three frames and a single build: a graphic that has not changed keeps its mesh.
    Step(3);
    EXPECT_EQ(g->builds, 1);
    rt->SetAnchoredPosition({30, 30}); // a move needs no new mesh
    Step();
    EXPECT_EQ(g->builds, 1);
    rt->SetSizeDelta({20, 10});
    Step();
    EXPECT_EQ(g->builds, 2);
    // The colour is stored in the vertices, so a new one needs a new mesh.
    g->SetColor(engine::Color::Red());
    Step();
    EXPECT_EQ(g->builds, 3);
    EXPECT_EQ(canvas.items()[0].vertices[0].color, engine::Color::Red());
    g->SetTintColor(engine::Color::Blue()); // a tint is applied when drawing
    Step();
    EXPECT_EQ(g->builds, 3);
    // The tint multiplies the mesh colour channel by channel: red (1, 0, 0, 1) × blue (0, 0, 1, 1)
    // = (0, 0, 0, 1). The build count stays at 3.
    EXPECT_EQ(canvas.items()[0].vertices[0].color, (engine::Color{0, 0, 0, 1}));
}

TEST_F(CanvasTest, ScreenPointsMapToLocalPointsThroughRotationAndScale)
{
    Canvas* c = MakeCanvas();
    auto* rt = MakeRect(c->transform(), "r", {200, 100}, {100, 50});
    rt->transform()->SetLocalScale({2, 2, 1});
    rt->transform()->SetLocalEulerAngles({0, 0, 90});
    Step();
    glm::vec2 local;
    // Undoing the transform step by step: (180, 120) less the origin (200, 100) is (-20, 20),
    // turned back by 90° it is (20, 20), and divided by the scale of 2 it is (10, 10).
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({180, 120}, local));
    EXPECT_NEAR(local.x, 10.0f, 1e-4f);
    EXPECT_NEAR(local.y, 10.0f, 1e-4f);
    EXPECT_TRUE(rt->ContainsScreenPoint({180, 120}));
    // The same steps give (10, -10) here, which is below the rectangle.
    EXPECT_FALSE(rt->ContainsScreenPoint({220, 120}));
    // Turned a quarter round the y axis, the rectangle's plane runs along the line of sight, so a
    // screen point has no single local point and the call returns false.
    rt->transform()->SetLocalEulerAngles({0, 90, 0}); // edge-on
    EXPECT_FALSE(rt->ScreenPointToLocalPoint({180, 120}, local));
}

} // namespace
