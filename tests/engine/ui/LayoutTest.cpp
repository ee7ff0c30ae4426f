// Layout groups, layout elements and fitters.

#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using engine::LayoutElement;
using engine::RectTransform;

// Checks where layout groups, fitters and anchors put rectangles. SetUp makes one canvas whose
// transform is the parent of each test's outer rectangle, and Element adds children with the sizes
// a group is to weigh. After a change a test normally calls Step so that the layout runs, then
// compares rectangles taken with InParent. Aspect ratio and anchor changes are also read straight
// after the setter, with no frame in between.
class LayoutTest : public uitest::UiFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it prepares the engine, screen size and canvas that the objects
        // made next rely on.
        UiFixture::SetUp();
        root = MakeCanvas()->transform();
    }
    LayoutElement* Element(RectTransform* parent, const std::string& name, float minW, float prefW, float flexW)
    {
        // The 5 × 5 start size marks a child the group has not touched: the ignored element is
        // recognised by its width still being 5.
        auto* e = MakeRect(parent->transform(), name, {0, 0}, {5, 5})->gameObject()->AddComponent<LayoutElement>();
        e->SetMinWidth(minW);
        e->SetPreferredWidth(prefW);
        e->SetFlexibleWidth(flexW);
        e->SetPreferredHeight(30);
        return e;
    }
    // A child's rectangle in its parent's rectangle, from the parent's lower-left corner.
    static engine::Rect InParent(const LayoutElement* e)
    {
        auto* rt = e->GetComponent<RectTransform>();
        const auto c = rt->GetWorldCorners();
        const auto p = rt->parentRect()->GetWorldCorners();
        // Subtracting the parent's lower-left corner from both corners removes the canvas's place
        // on the screen. The result is in world units, which match layout units only while the
        // canvas is not scaled.
        return engine::Rect::MinMax(glm::vec2(c[0] - p[0]), glm::vec2(c[2] - p[0]));
    }
    engine::Transform* root = nullptr;
};

TEST_F(LayoutTest, ARowGivesPreferredSizesThenSharesTheRestByFlexibility)
{
    auto* row = MakeRect(root, "row", {0, 0}, {400, 50});
    auto* group = row->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    group->SetPadding({10, 10, 5, 5});
    group->SetSpacing(10);
    // With expansion off, only the elements' own flexible widths share the spare room, so a, with
    // 0, stays at 100.
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    auto* a = Element(row, "a", 20, 100, 0);
    auto* b = Element(row, "b", 20, 50, 1);
    auto* c = Element(row, "c", 20, 50, 3);
    auto* ignored = Element(row, "ignored", 20, 50, 1);
    ignored->SetIgnoreLayout(true);
    Step();
    // 400 - 20 padding - 20 spacing = 360: 200 preferred, 160 shared 1 : 3.
    EXPECT_EQ(InParent(a), engine::Rect(10, 15, 100, 30));
    // x is 10 padding + 100 + 10 spacing = 120, and the width 50 + 160 / 4 = 90. Children sit at
    // the top, so y is 50 - 5 - 30 = 15.
    EXPECT_EQ(InParent(b), engine::Rect(120, 15, 90, 30));
    EXPECT_EQ(InParent(c), engine::Rect(220, 15, 170, 30));
    EXPECT_EQ(InParent(ignored).width, 5.0f);
    // 100 + 50 + 50, plus 20 padding and 20 spacing. The ignored element adds neither its width
    // nor a gap.
    EXPECT_FLOAT_EQ(group->preferredWidth(), 240.0f);

    // Too narrow for the preferred sizes: between the minimum and preferred sizes.
    row->SetSizeDelta({20 + 20 + 60 + 70, 50}); // minimum 60, preferred 200: 70 of 140 over the minimum
    Step();
    // 170 less padding and spacing leaves 130, which is 70 above the minimum of 60, so each child
    // gets half of its way from minimum to preferred. Flexible widths play no part here.
    EXPECT_FLOAT_EQ(InParent(a).width, 20 + 80 * 0.5f);
    EXPECT_FLOAT_EQ(InParent(b).width, 20 + 30 * 0.5f);
}

TEST_F(LayoutTest, AColumnStacksFromTheTopAndAFitterSizesItToItsContent)
{
    auto* column = MakeRect(root, "column", {0, 0}, {100, 10});
    auto* group = column->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    group->SetSpacing(5);
    group->SetChildForceExpandHeight(false);
    auto* fitter = column->gameObject()->AddComponent<engine::ContentSizeFitter>();
    // The start height of 10 has to give way to the content's height.
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    auto* a = Element(column, "a", -1, -1, -1);
    auto* b = Element(column, "b", -1, -1, -1);
    auto* text = MakeRect(column->transform(), "text", {0, 0}, {5, 5})->gameObject()->AddComponent<engine::Text>();
    text->SetText("a text long enough to wrap into a few lines in a hundred units");
    Step();
    // InParent measures from the bottom, so the top child's y depends on the fitted height.
    EXPECT_EQ(InParent(a), engine::Rect(0, column->rect().height - 30, 100, 30));
    EXPECT_EQ(InParent(b).yMax(), column->rect().height - 35);
    EXPECT_FLOAT_EQ(text->GetComponent<RectTransform>()->rect().width, 100.0f); // controlled and expanded
    // Read after the step: the wrapped height depends on the width the column has given the text.
    const float textHeight = text->preferredHeight();
    EXPECT_GT(textHeight, 30.0f); // wrapped at the column's width
    EXPECT_FLOAT_EQ(column->rect().height, 30 + 5 + 30 + 5 + textHeight);

    // Changing the text alone must bring about a new layout; nothing touches the column itself.
    text->SetText("short");
    Step();
    EXPECT_FLOAT_EQ(column->rect().height, 30 + 5 + 30 + 5 + text->preferredHeight());
    b->gameObject()->SetActive(false);
    Step();
    // An inactive child gives up its spacing along with its height, so one gap of 5 is left.
    EXPECT_FLOAT_EQ(column->rect().height, 30 + 5 + text->preferredHeight());
}

TEST_F(LayoutTest, GridCornersAxesAndConstraints)
{
    using G = engine::GridLayoutGroup;
    struct Case {
        G::Corner corner;
        G::Axis axis;
        G::Constraint constraint;
        int count;
        glm::vec2 fifth; // the fifth child's lower-left corner in the grid
    };
    // A 230 × 230 grid of 70 × 70 cells, 10 apart: three columns fit.
    const Case cases[] = {
        {G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::Flexible, 0, {80, 80}},
        {G::Corner::UpperLeft, G::Axis::Vertical, G::Constraint::Flexible, 0, {80, 80}},
        {G::Corner::UpperLeft, G::Axis::Horizontal, G::Constraint::FixedColumnCount, 2, {0, 0}},
        {G::Corner::LowerRight, G::Axis::Horizontal, G::Constraint::FixedColumnCount, 2, {80, 160}},
        // Four rows of 70 do not fit 230: the grid runs over at the bottom.
        {G::Corner::UpperRight, G::Axis::Vertical, G::Constraint::FixedRowCount, 4, {0, 160}},
    };
    auto* gridRect = MakeRect(root, "grid", {0, 0}, {230, 230});
    auto* grid = gridRect->gameObject()->AddComponent<G>();
    grid->SetCellSize({70, 70});
    grid->SetSpacing({10, 10});
    // Creation order is child order, and so the order in which the grid fills its cells.
    std::vector<LayoutElement*> cells;
    for (int i = 0; i < 6; ++i)
        cells.push_back(Element(gridRect, "cell" + std::to_string(i), -1, -1, -1));
    // The same grid goes through all cases, so each sets corner, axis and constraint anew.
    for (const Case& c : cases) {
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        grid->SetConstraint(c.constraint);
        // Flexible cases carry 0, which means there is no count to set.
        if (c.count)
            grid->SetConstraintCount(c.count);
        Step();
        // Index 4 with three columns is column 1, row 1: x = 80 and y = 230 - 80 - 70 = 80. With
        // two columns from the upper left it is column 0, row 2, at (0, 0). From the lower right
        // that cell is at the right of a block 150 wide, which itself starts at the left edge, so
        // x = 80 and y = 160.
        EXPECT_EQ(InParent(cells[4]).min(), c.fifth) << "corner " << static_cast<int>(c.corner);
        // The cell size wins over the preferred height of 30 that Element sets.
        EXPECT_EQ(InParent(cells[4]).size(), glm::vec2(70, 70));
    }
}

TEST_F(LayoutTest, AspectRatioFittersFitOrCoverTheirParent)
{
    auto* frame = MakeRect(root, "frame", {0, 0}, {400, 100});
    auto* pic = MakeRect(frame->transform(), "pic", {0, 0}, {10, 10});
    pic->SetPivot({0.5f, 0.5f});
    auto* fitter = pic->gameObject()->AddComponent<engine::AspectRatioFitter>();
    fitter->SetAspectRatio(2.0f);
    fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::FitInParent);
    // At 2 : 1 the frame's height of 100 is the limit, giving 200 × 100. Covering it instead takes
    // the full width, giving 400 × 200.
    EXPECT_EQ(pic->rect().size(), glm::vec2(200, 100));
    fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::EnvelopeParent);
    EXPECT_EQ(pic->rect().size(), glm::vec2(400, 200));
    // This mode keeps the width of 400 left by the mode before it and derives the height, 400 / 2.
    // The order of these steps matters.
    fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::WidthControlsHeight);
    EXPECT_EQ(pic->rect().size(), glm::vec2(400, 200));
    fitter->SetAspectRatio(0.0f); // refused
    fitter->SetAspectRatio(4.0f);
    EXPECT_EQ(pic->rect().size(), glm::vec2(400, 100));
    frame->SetSizeDelta({800, 100});
    fitter->SetAspectMode(engine::AspectRatioFitter::AspectMode::FitInParent);
    Step();
    EXPECT_EQ(pic->rect().size(), glm::vec2(400, 100));
}

TEST_F(LayoutTest, RectanglesFollowTheirAnchorsWhenTheParentChanges)
{
    auto* parent = MakeRect(root, "parent", {0, 0}, {200, 100});
    auto* child = MakeRect(parent->transform(), "child", {0, 0}, {0, 0});
    child->SetAnchors({0.25f, 0.0f}, {0.75f, 1.0f});
    child->SetOffsetMin({5, 5});
    child->SetOffsetMax({-5, -5});
    // The anchors span half of 200 and all of 100; the offsets take 5 off each side, leaving 90 ×
    // 90.
    EXPECT_EQ(child->rect().size(), glm::vec2(90, 90));
    Step(); // the canvas takes its place on the screen
    parent->SetSizeDelta({400, 200});
    EXPECT_EQ(child->rect().size(), glm::vec2(190, 190));
    const auto corners = child->GetWorldCorners();
    // World corners equal parent coordinates here because parent and canvas both start at the
    // screen's lower-left corner: 0.25 * 400 + 5 = 105.
    EXPECT_FLOAT_EQ(corners[0].x, 105.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 195.0f);
    // The anchors alone still span 200, so the offsets have to take 150 off to reach the width
    // asked for.
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
    EXPECT_FLOAT_EQ(child->rect().width, 50.0f);
}

} // namespace
