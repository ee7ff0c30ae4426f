// Cost per frame of a UI screen of n graphics (100 to 2,000; the game's
// screens have about 500): a grid of images and texts beside a scroll view
// holding two fifths of the graphics as list rows. Measured apart: the
// layout pass over the whole screen, rebuilding every mesh and submitting
// the screen, one pointer ray cast through the event system, and a whole
// frame when nothing changed.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/io/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/NullUICanvas.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using namespace engine;

RectTransform* Rect(Transform* parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax)
{
    auto* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta(glm::vec2(0.0f));
    return rt;
}

// Holds n graphics, whatever number the name suggests. The constructor starts the engine and the
// destructor shuts it down, and both work on static engine state, so only one may exist at a time.
struct Screen500 {
    // The engine keeps this address from SetCanvas on. As a member it outlives the destructor
    // body, where the engine is told to let go of it.
    NullUICanvas target;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    // One entry per image or text, cells first and then rows, so the size equals n. The pointers
    // are borrowed: nothing here deletes the graphics.
    std::vector<Graphic*> graphics;

    explicit Screen500(int n)
    {
        Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        Engine::Init();
        engine::Screen::SetSize(1920, 1080);
        Engine::SetCanvas(&target);
        auto* root = GameObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        canvas->SetReferenceResolution({1920, 1080});
        root->AddComponent<GraphicRaycaster>();
        events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();

        // Integer division rounds down, and taking the rest by subtraction keeps the total at
        // exactly n. For 500 that is 200 rows and 300 cells; for 128 it is 51 rows and 77 cells.
        const int rows = n * 2 / 5;
        const int others = n - rows;
        // The grid: half images, half texts, on the left two thirds.
        auto* gridRect = Rect(root->transform(), "grid", {0, 0}, {0.66f, 1});
        auto* grid = gridRect->gameObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({60, 30});
        grid->SetSpacing({4, 4});
        for (int i = 0; i < others; ++i) {
            auto* cell = Rect(gridRect->transform(), "cell" + std::to_string(i), {0, 0}, {0, 0});
            // Even cells are images, so an odd count has one image more than texts: 77 cells make
            // 39 images and 38 texts.
            if (i % 2 == 0) {
                auto* img = cell->gameObject()->AddComponent<Image>();
                img->SetTexture("Common/UI/Panel.png");
                graphics.push_back(img);
            } else {
                auto* text = cell->gameObject()->AddComponent<Text>();
                text->SetText("Item " + std::to_string(i));
                text->SetFontSize(14);
                graphics.push_back(text);
            }
        }
        // The scroll view: rows in a fitted column behind a rect mask.
        auto* view = Rect(root->transform(), "view", {0.67f, 0.05f}, {0.98f, 0.95f});
        view->gameObject()->AddComponent<RectMask>();
        auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
        // Both anchors and the pivot sit at y 1, so that edge stays put while the fitter changes
        // the height, and the column grows away from it.
        auto* content = Rect(view->transform(), "content", {0, 1}, {1, 1});
        content->SetPivot({0, 1});
        content->gameObject()->AddComponent<VerticalLayoutGroup>()->SetChildForceExpandHeight(false);
        content->gameObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        for (int i = 0; i < rows; ++i) {
            auto* row = Rect(content->transform(), "row" + std::to_string(i), {0, 0}, {0, 0});
            // The rows ask for more height than the view has at every size measured. Even n = 100
            // gives 40 rows, or 1,600 units, against 0.9 of 1,080, which is 972, so there is
            // always content outside the mask.
            row->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(40);
            auto* img = row->gameObject()->AddComponent<Image>();
            img->SetType(Image::Type::Sliced);
            // The rows name no texture file; the size is given directly. Borders of 8 on a 64 by
            // 64 texture leave a 48 by 48 centre to stretch.
            img->SetTextureSize({64, 64});
            img->SetBorder({8, 8, 8, 8});
            graphics.push_back(img);
        }
        // The first frame over the new screen runs here, before any timed loop, so its one-off
        // work does not count towards the results.
        Engine::Step();
    }
    ~Screen500()
    {
        Engine::Shutdown();
        // Must come before the members are destroyed, or the engine would be left holding a
        // pointer to a dead canvas target.
        Engine::SetCanvas(nullptr);
    }
};

void Report(benchmark::State& state)
{
    // The Complexity(oN) fit on each registration needs this value to relate the times to the
    // number of graphics.
    state.SetComplexityN(state.range(0));
    state.counters["graphics"] = static_cast<double>(state.range(0));
}

void BM_UiLayout(benchmark::State& state)
{
    Screen500 screen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Marked again on every pass, so that each iteration has a layout to do and not just the
        // first.
        CanvasUpdateRegistry::MarkLayoutDirty();
        CanvasUpdateRegistry::PerformLayout();
    }
    Report(state);
}
// The range gives 100, 128, 256, 512, 1,024 and 2,000, as powers of two are filled in between the
// ends; 500 is added by hand for the usual screen size.
BENCHMARK(BM_UiLayout)->RangeMultiplier(2)->Range(100, 2000)->Arg(500)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_UiMeshRebuildAndSubmit(benchmark::State& state)
{
    Screen500 screen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Marking is part of the timed work, so the figure covers dirtying every graphic as well
        // as rebuilding and submitting it.
        for (Graphic* g : screen.graphics)
            g->SetVerticesDirty();
        screen.target.BeginFrame();
        screen.canvas->Draw(screen.target);
        benchmark::DoNotOptimize(screen.target.items().data());
    }
    state.counters["submitted"] = static_cast<double>(screen.target.items().size());
    Report(state);
}
BENCHMARK(BM_UiMeshRebuildAndSubmit)->RangeMultiplier(2)->Range(100, 2000)->Arg(500)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_UiRaycast(benchmark::State& state)
{
    Screen500 screen(static_cast<int>(state.range(0)));
    PointerEventData data(screen.events);
    std::vector<RaycastResult> hits;
    float x = 0.0f;
    for (auto _ : state) {
        // Sweeps the pointer across the screen at mid height so that the rays meet different
        // graphics. x goes 37, 74 and on to 1,887 and 1,924, then returns to 0, a cycle of 53
        // positions.
        x = x > 1900.0f ? 0.0f : x + 37.0f;
        data.position = {x, 540.0f};
        screen.events->RaycastAll(data, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    Report(state);
}
BENCHMARK(BM_UiRaycast)->RangeMultiplier(2)->Range(100, 2000)->Arg(500)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_UiIdleFrame(benchmark::State& state)
{
    Screen500 screen(static_cast<int>(state.range(0)));
    // Nothing is changed between steps, so this is the standing cost that a still screen adds to
    // each frame.
    for (auto _ : state)
        Engine::Step();
    Report(state);
}
BENCHMARK(BM_UiIdleFrame)->RangeMultiplier(2)->Range(100, 2000)->Arg(500)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
