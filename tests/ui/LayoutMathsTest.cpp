/*
 * Checks the numbers behind the screen layout: canvas scale, aspect-dependent values, safe-area
 * insets, grids, capped bars, radial groups and the reaction to a turned screen. Where the
 * arithmetic is a static or plain function it is tested with tables of inputs and results, and the
 * same classes are then run on real rect transforms. Scene tests show that results are worked out
 * afresh from a recorded start or from the current children, so repeated passes do not add up.
 * Screen size, margin source and last orientation are static and are reset after use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTestSupport.h"
#include "engine/base/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/AspectRatioScaler.h"
#include "ui/DeviceMargin.h"
#include "ui/DynamicGridLayout.h"
#include "ui/RadialLayoutGroup.h"
#include "ui/UICappedBar.h"
#include "ui/ZindleCanvasScaler.h"

namespace {

using korvan::DeviceMargin;
using korvan::DynamicGridLayout;
using korvan::UICappedBar;

TEST(ScreenScalerTest, CanvasScaleFactorTable)
{
    // The figures fit the square root of the area ratio, rounded to a step. 2340 × 1080 has 2.74
    // times the reference area; the root, 1.656, is 6.6 quarters and rounds to 1.75. Below the
    // reference area the steps are eighths: 800 × 480 gives 0.645, or 5.2 eighths, hence 0.625.
    struct Case {
        glm::vec2 screen;
        float expected;
    } cases[] = {
        {{1920, 1080}, 1.5f}, {{2340, 1080}, 1.75f}, {{800, 480}, 0.625f},
        {{2560, 1440}, 2.0f}, {{1440, 810}, 1.0f},   // 4.5 quarters rounds to even
        {{1280, 720}, 1.0f},  // the reference area itself uses quarters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << " x " << c.screen.y);
        EXPECT_FLOAT_EQ(korvan::ZindleCanvasScaler::ScaleFactorFor(c.screen, {1280, 720}), c.expected);
    }
}

TEST(ScreenScalerTest, AspectValueTable)
{
    using korvan::AspectRatioScaler;
    EXPECT_NEAR(AspectRatioScaler::ValueFor({1333, 1000}, 1.0f, 1.5f), 1.0f, 1e-4f);
    // The results fit a straight line that starts at the minimum for 4:3 and reaches the maximum
    // one unit of ratio later. 1.833 is 0.5 beyond 1.333, so it gets the middle of 1.0 and 1.5.
    EXPECT_NEAR(AspectRatioScaler::ValueFor({1833, 1000}, 1.0f, 1.5f), 1.25f, 1e-3f);
    // A ratio of 2.5 is past the end of the range and stays at the maximum.
    EXPECT_NEAR(AspectRatioScaler::ValueFor({2500, 1000}, 1.0f, 1.5f), 1.5f, 1e-4f);
    // The portrait ratio of 0.5 is held at the minimum and not turned round; as 2:1 it would give
    // about 1.33.
    EXPECT_NEAR(AspectRatioScaler::ValueFor({1000, 2000}, 1.0f, 1.5f), 1.0f, 1e-4f); // portrait
}

TEST(SafeAreaTest, OffsetsByAnchors)
{
    const std::array<float, 4> m{10, 20, 30, 40}; // left, right, bottom, top
    auto full = DeviceMargin::OffsetsFor(m, {0, 0}, {1, 1});
    // The result is ordered left, bottom, right, top, unlike the input, so 30 comes second.
    // Positive values move an edge inwards.
    EXPECT_EQ(full, (std::array<float, 4>{10, 30, 20, 40}));
    auto leftEdge = DeviceMargin::OffsetsFor(m, {0, 0}, {0, 0});
    EXPECT_FLOAT_EQ(leftEdge[0], 10.0f);  // left edge moves right by L
    EXPECT_FLOAT_EQ(leftEdge[2], -10.0f); // and so does the right edge
    auto rightEdge = DeviceMargin::OffsetsFor(m, {1, 0.5f}, {1, 0.5f});
    EXPECT_FLOAT_EQ(rightEdge[0], -20.0f); // moves left by R
    EXPECT_FLOAT_EQ(rightEdge[2], 20.0f);
    auto centre = DeviceMargin::OffsetsFor(m, {0.5f, 0.5f}, {0.5f, 0.5f});
    // A centred element moves by half the difference of the two insets, here 5 to the left, which
    // puts it in the middle of the remaining space.
    EXPECT_FLOAT_EQ(centre[0], (10.0f - 20.0f) / 2.0f);
}

class SafeAreaSceneTest : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        // The margin source is static, so the next test must find zero insets again.
        DeviceMargin::safeMargins = [] { return std::array<float, 4>{0, 0, 0, 0}; };
        EngineFixture::TearDown();
    }
};

TEST_F(SafeAreaSceneTest, ListenersFollowTheirConstraintsFromTheRecordedStart)
{
    DeviceMargin::safeMargins = [] { return std::array<float, 4>{0, 0, 0, 80}; };
    auto* root = engine::GameObject::Create("margins");
    auto* margin = root->AddComponent<DeviceMargin>(); // no canvas: half of every inset
    auto* child = engine::GameObject::Create("bar", root->transform());
    auto* rect = child->AddComponent<engine::RectTransform>();
    // Stretched over its parent with no extra size, so offsetMax.y starts at zero and shows the
    // top inset alone.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    margin->listeners.push_back({rect, DeviceMargin::Top});
    margin->listeners.push_back({nullptr, DeviceMargin::Top}); // skipped
    margin->ApplyMargins();
    // Half of the 80 inset, and negative because the top edge moves down.
    EXPECT_FLOAT_EQ(rect->offsetMax().y, -40.0f);
    margin->ApplyMargins(); // never accumulates
    EXPECT_FLOAT_EQ(rect->offsetMax().y, -40.0f);

    // Bottom-left anchored: Left and Bottom only move those edges (it shrinks).
    DeviceMargin::safeMargins = [] { return std::array<float, 4>{20, 0, 10, 0}; };
    auto* corner = engine::GameObject::Create("corner", root->transform())->AddComponent<engine::RectTransform>();
    corner->SetAnchors({0, 0}, {0, 0});
    corner->SetSizeDelta({100, 50});
    // With the pivot in its corner the rect spans 0 to 100 by 0 to 50, so each edge can be read
    // directly.
    corner->SetPivot({0, 0});
    // Joins after margins have already been applied, and the next call still picks it up.
    margin->listeners.push_back({corner, DeviceMargin::Left | DeviceMargin::Bottom});
    margin->ApplyMargins();
    // Half of the insets 20 and 10 gives 10 and 5. The far edges keep their places, leaving a rect
    // of 90 × 45.
    EXPECT_FLOAT_EQ(corner->offsetMin().x, 10.0f);
    EXPECT_FLOAT_EQ(corner->offsetMin().y, 5.0f);
    EXPECT_FLOAT_EQ(corner->offsetMax().x, 100.0f);
    EXPECT_FLOAT_EQ(corner->offsetMax().y, 50.0f);
}

// One expected cell centre, measured from the starting corner.
struct GridCase {
    DynamicGridLayout::Corner corner;
    int item;
    glm::vec2 position;
};

TEST(GridLayoutTest, CellsFromEachCorner)
{
    DynamicGridLayout grid;
    grid.constraint = DynamicGridLayout::Constraint::Columns;
    grid.constraintCount = 3;
    grid.spacing = {10, 10};
    // With 400 × 300, three columns and gaps of 10, a cell is (400 - 20) / 3 = 126.667 wide. Five
    // items need two rows, so it is (300 - 10) / 2 = 145 high. The first centre lies half a cell
    // in, at 63.333 and 72.5, and the next ones follow at 136.667 across and 155 down. From the
    // lower right corner the signs flip.
    const GridCase cases[] = {
        {DynamicGridLayout::Corner::UpperLeft, 0, {63.333f, -72.5f}},
        {DynamicGridLayout::Corner::UpperLeft, 1, {200.0f, -72.5f}},
        {DynamicGridLayout::Corner::UpperLeft, 3, {63.333f, -227.5f}},
        {DynamicGridLayout::Corner::LowerRight, 0, {-63.333f, 72.5f}},
        {DynamicGridLayout::Corner::LowerRight, 1, {-200.0f, 72.5f}},
        {DynamicGridLayout::Corner::LowerRight, 4, {-200.0f, 227.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << static_cast<int>(c.corner) << " item " << c.item);
        grid.startingCorner = c.corner;
        auto cells = grid.Layout({400, 300}, 5);
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_NEAR(cells[0].size.x, 126.667f, 1e-2f);
        EXPECT_NEAR(cells[0].size.y, 145.0f, 1e-3f);
        EXPECT_NEAR(cells[static_cast<size_t>(c.item)].position.x, c.position.x, 1e-2f);
        EXPECT_NEAR(cells[static_cast<size_t>(c.item)].position.y, c.position.y, 1e-2f);
    }
    // Rows fill columns of three.
    grid.constraint = DynamicGridLayout::Constraint::Rows;
    grid.startingCorner = DynamicGridLayout::Corner::UpperLeft;
    auto cells = grid.Layout({400, 300}, 5);
    // The second item now sits below the first, and the fourth opens a new column.
    EXPECT_NEAR(cells[1].position.x, cells[0].position.x, 1e-3f);
    EXPECT_LT(cells[1].position.y, cells[0].position.y);
    EXPECT_GT(cells[3].position.x, cells[0].position.x);
}

class GridSceneTest : public enginetest::EngineFixture {};

TEST_F(GridSceneTest, ReorderedChildrenAreReLaidInTheSameFrame)
{
    auto* go = engine::GameObject::Create("grid");
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({400, 300});
    auto* grid = go->AddComponent<DynamicGridLayout>();
    grid->constraintCount = 3;
    std::vector<engine::RectTransform*> kids;
    for (int i = 0; i < 4; ++i) {
        auto* kid = engine::GameObject::Create("kid", go->transform());
        kids.push_back(kid->AddComponent<engine::RectTransform>());
    }
    kids[3]->gameObject()->SetActive(false); // counted and placed all the same
    Step();
    // The x of the first cell, to compare with whichever child takes that place later.
    float first = kids[0]->anchoredPosition().x;
    EXPECT_GT(kids[3]->anchoredPosition().y, -1000.0f);
    // As the fourth child in a grid of three columns it opens the second row, although it is
    // inactive.
    EXPECT_LT(kids[3]->anchoredPosition().y, kids[0]->anchoredPosition().y);
    // Only the order among siblings changes, not a size, and that alone must cause a new layout.
    kids[2]->transform()->SetSiblingIndex(0);
    Step();
    EXPECT_FLOAT_EQ(kids[2]->anchoredPosition().x, first);
}

TEST(CappedBarTest, CapsAreSquaresAtTheEnds)
{
    // Flexible follows the longer side, so 300 × 40 is laid out horizontally. The pieces come in
    // the order starting cap, middle, ending cap.
    auto pieces = UICappedBar::LayoutFor(UICappedBar::Axis::Flexible, {300, 40});
    EXPECT_EQ(pieces[0].anchorMin, glm::vec2(0, 0));
    EXPECT_EQ(pieces[0].anchorMax, glm::vec2(0, 1));
    EXPECT_EQ(pieces[0].sizeDelta, glm::vec2(40, 0)); // 40 wide, full height
    EXPECT_EQ(pieces[0].pivot, glm::vec2(0, 0.5f));
    // The middle is shorter than the bar by one cap, not two: 260 wide and centred, it runs from
    // 20 to 280 and overlaps each cap by 20.
    EXPECT_EQ(pieces[1].sizeDelta, glm::vec2(-40, 0)); // 260 wide, centred
    EXPECT_EQ(pieces[1].pivot, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(pieces[2].anchorMin, glm::vec2(1, 0));
    EXPECT_EQ(pieces[2].pivot, glm::vec2(1, 0.5f));

    // Taller than wide, so the same pieces run from bottom to top.
    auto vertical = UICappedBar::LayoutFor(UICappedBar::Axis::Flexible, {40, 300});
    EXPECT_EQ(vertical[0].anchorMax, glm::vec2(1, 0));
    EXPECT_EQ(vertical[2].anchorMin, glm::vec2(0, 1));
    EXPECT_EQ(vertical[1].sizeDelta, glm::vec2(0, -40));
    EXPECT_EQ(vertical[2].pivot, glm::vec2(0.5f, 1));
}

class RadialSceneTest : public enginetest::EngineFixture {};

TEST_F(RadialSceneTest, HalfArcOfFourChildren)
{
    auto* go = engine::GameObject::Create("radial");
    // The shorter side, 100, sets the radius: half of it is the 50 used below.
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 100});
    auto* radial = go->AddComponent<korvan::RadialLayoutGroup>();
    radial->arc = 180;
    std::vector<engine::Transform*> kids;
    for (int i = 0; i < 5; ++i)
        kids.push_back(engine::GameObject::Create("kid", go->transform())->transform());
    kids[2]->gameObject()->SetActive(false); // not counted
    Step();
    // The arc is divided by the number of children, 180 / 4 = 45, and not by the gaps between
    // them. Starting at 90 and going clockwise, the last child therefore stops at -45, one step
    // short of the arc's end.
    const float angles[] = {90, 45, 0, -45};
    // The inactive third child takes up no slot, so the fourth one stands at angle 0.
    const engine::Transform* counted[] = {kids[0], kids[1], kids[3], kids[4]};
    for (int i = 0; i < 4; ++i) {
        float rad = angles[i] * engine::Mathf::Deg2Rad;
        EXPECT_NEAR(counted[i]->localPosition().x, 50.0f * std::cos(rad), 1e-3f);
        EXPECT_NEAR(counted[i]->localPosition().y, 50.0f * std::sin(rad), 1e-3f);
    }
}

} // namespace

#include "engine/scene/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/LayoutElement.h"
#include "ui/AspectRatioFitterScaler.h"
#include "ui/DynamicGridLayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"

namespace {

class GridGroupTest : public enginetest::EngineFixture {};

TEST_F(GridGroupTest, ScreenShapeFixesRowsAndCellsCanBeSquare)
{
    // A landscape screen is what makes the Screen orientation fix the number of rows below.
    engine::Screen::SetSize(1920, 1080);
    auto* go = engine::GameObject::Create("grid");
    go->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 200});
    auto* grid = go->AddComponent<korvan::DynamicGridLayoutGroup>();
    grid->SetConstraintCount(2);
    for (int i = 0; i < 5; ++i)
        engine::GameObject::Create("cell", go->transform())->AddComponent<engine::RectTransform>();
    auto* ignored = engine::GameObject::Create("ignored", go->transform());
    ignored->AddComponent<engine::RectTransform>();
    ignored->AddComponent<engine::LayoutElement>()->SetIgnoreLayout(true);

    using S = korvan::DynamicGridLayoutGroup::Settings;
    using O = korvan::DynamicGridLayoutGroup::OrientationConstraint;
    // The sixth child asks to be left out of the layout, so it is not counted.
    EXPECT_EQ(korvan::DynamicGridLayoutGroup::CountingChildren(*grid), 5);
    // Five cells in two rows need three columns, so each cell gets 400 / 3 by 200 / 2.
    korvan::DynamicGridLayoutGroup::Fit(*grid, S{true, true, false, O::Screen}, {400, 200}, 5);
    EXPECT_EQ(grid->constraint(), engine::GridLayoutGroup::Constraint::FixedRowCount);
    // Two rows, three columns.
    EXPECT_NEAR(grid->cellSize().x, 400.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(grid->cellSize().y, 100.0f, 1e-3f);
    // Rect goes by the size passed in and not by the landscape screen. Three cells in two columns
    // make two rows, so each cell is 120 × 120.
    korvan::DynamicGridLayoutGroup::Fit(*grid, S{true, true, true, O::Rect}, {240, 240}, 3);
    EXPECT_EQ(grid->constraint(), engine::GridLayoutGroup::Constraint::FixedColumnCount); // a square is portrait
    EXPECT_NEAR(grid->cellSize().x, 120.0f, 1e-3f);                                      // 120 × 120 stays
    grid->SetCellSize({120, 80});
    // Without expansion the cell size set by hand is kept, and squaring cuts it to its shorter
    // side, 80.
    korvan::DynamicGridLayoutGroup::Fit(*grid, S{false, false, true, O::None}, {240, 240}, 3);
    EXPECT_EQ(grid->cellSize(), glm::vec2(80, 80));
    // The screen size is static and would change the results of later tests.
    engine::Screen::Reset();
}

TEST_F(GridGroupTest, CellsRefitToTheChildrenShownAtTheLayoutPass)
{
    // A row of square tiles sized while only its template showed: the tiles
    // shown later share the row instead of each taking all of it.
    auto* go = engine::GameObject::Create("tiles");
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({400, 200});
    auto* grid = go->AddComponent<korvan::DynamicGridLayoutGroup>();
    grid->SetConstraint(engine::GridLayoutGroup::Constraint::FixedRowCount);
    grid->SetConstraintCount(1);
    grid->forceExpandWidth = grid->forceExpandHeight = grid->equilateralize = true;
    std::vector<engine::GameObject*> tiles;
    for (int i = 0; i < 4; ++i) {
        tiles.push_back(engine::GameObject::Create("tile", go->transform()));
        tiles.back()->AddComponent<engine::RectTransform>();
        // Only the first tile shows at the start, like a template that is copied before the others
        // appear.
        tiles.back()->SetActive(i == 0);
    }
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    // One tile could have 400 × 200, and the square takes the shorter side.
    EXPECT_EQ(grid->cellSize(), glm::vec2(200, 200));
    for (auto* t : tiles)
        t->SetActive(true);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    // Four tiles share the width, 400 / 4 = 100, which is now less than the height.
    EXPECT_EQ(grid->cellSize(), glm::vec2(100, 100));
    tiles[3]->SetActive(false);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    // Hiding one tile makes the remaining three grow to 133.3.
    EXPECT_NEAR(grid->cellSize().x, 400.0f / 3.0f, 1e-3f);
}

TEST_F(GridGroupTest, FitterRatioFollowsTheScreen)
{
    // The midpoint of the aspect table above, so the fitter should receive 1.25, halfway between
    // the two scales.
    engine::Screen::SetSize(1833, 1000);
    auto* go = engine::GameObject::Create("fit");
    go->AddComponent<engine::RectTransform>();
    auto* fitter = go->AddComponent<engine::AspectRatioFitter>();
    auto* scaler = go->AddComponent<korvan::AspectRatioFitterScaler>();
    scaler->minimumScale = 1.0f;
    scaler->maximumScale = 1.5f;
    Step();
    EXPECT_NEAR(fitter->aspectRatio(), 1.25f, 1e-3f);
    engine::Screen::Reset();
}

} // namespace

#include "ui/DeviceOrientation.h"

namespace {

class OrientationTest : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        // The test's margin source refers to one of its local variables, so it is replaced before
        // the fixture shuts down.
        DeviceMargin::safeMargins = [] { return std::array<float, 4>{0, 0, 0, 0}; };
        // Back to unknown, so that the next orientation found counts as a change.
        korvan::DeviceOrientation::lastOrientation = korvan::DeviceOrientation::UNKNOWN;
        EngineFixture::TearDown();
    }
};

TEST_F(OrientationTest, TurningRaisesOneEventAndReappliesFromTheStart)
{
    float top = 80.0f;
    // Refers to the variable, so changing top later changes the inset that is reported.
    DeviceMargin::safeMargins = [&] { return std::array<float, 4>{0, 0, 0, top}; };
    auto* root = engine::GameObject::Create("screen");
    auto* screenRect = root->AddComponent<engine::RectTransform>();
    screenRect->SetSizeDelta({400, 800}); // portrait
    auto* margin = root->AddComponent<DeviceMargin>();
    auto* bar = engine::GameObject::Create("bar", root->transform())->AddComponent<engine::RectTransform>();
    bar->SetAnchors({0, 0}, {1, 1});
    bar->SetSizeDelta({0, 0});
    margin->listeners.push_back({bar, DeviceMargin::Top});
    std::vector<int> events;
    // Subscribed before the component exists, so that its first event is caught too.
    auto token = korvan::DeviceOrientation::onOrientationChanged.Subscribe([&](int o) { events.push_back(o); });
    root->AddComponent<korvan::DeviceOrientation>();
    Step(2);
    // Leaving the unknown state counts as a turn, but a second frame with the same shape adds
    // nothing.
    EXPECT_EQ(events, (std::vector<int>{korvan::DeviceOrientation::PORTRAIT}));
    EXPECT_FLOAT_EQ(bar->offsetMax().y, -40.0f);
    top = 20.0f;
    // No frame is stepped: the event and the new margins come from the size change itself.
    screenRect->SetSizeDelta({800, 400}); // turned
    EXPECT_EQ(events, (std::vector<int>{korvan::DeviceOrientation::PORTRAIT, korvan::DeviceOrientation::LANDSCAPE_LEFT}));
    // Half of the new inset of 20. Added to the earlier -40 it would read -50.
    EXPECT_FLOAT_EQ(bar->offsetMax().y, -10.0f); // from the recorded start, not accumulated
    screenRect->SetSizeDelta({810, 400}); // same shape: no event
    EXPECT_EQ(events.size(), 2u);
    // The event is static and the callback writes to a local list.
    korvan::DeviceOrientation::onOrientationChanged.Unsubscribe(token);
}

} // namespace
