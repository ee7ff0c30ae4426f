/*
 * Checks static helpers for scene objects, colours, texts, collections and timed waits. The scene
 * tests share a fixture that starts the engine and builds one small tree before each test, then
 * shuts the engine down, so changes to the tree don't carry over. State held outside the scene,
 * such as the table of UI fills, has to be put back by the test that changed it. The other tests
 * run without starting the engine, except the timed wait, which starts its own with a fixed frame
 * time.
 */
#include "core/ZindleExtensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>

#include "engine/render/DebugDraw.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"

using korvan::ZindleExtensions;
using Z = korvan::ZindleExtensions;
using namespace std::chrono_literals;

namespace {

struct Marker : engine::Component {
    int id = 0;
};

class ZindleExtensionsScene : public ::testing::Test {
protected:
    // Builds Root with children A, B and a second A, in that order, and Deep below the first A.
    // The order decides lookups by name and index. The second A gets no marker, so that a failed
    // lookup can be tested, and B ends up inactive.
    void SetUp() override
    {
        engine::Engine::Init();
        root_ = engine::GameObject::Create("Root");
        a_ = engine::GameObject::Create("A", root_->transform());
        b_ = engine::GameObject::Create("B", root_->transform());
        a2_ = engine::GameObject::Create("A", root_->transform());
        ab_ = engine::GameObject::Create("Deep", a_->transform());
        root_->AddComponent<Marker>()->id = 0;
        a_->AddComponent<Marker>()->id = 1;
        ab_->AddComponent<Marker>()->id = 2;
        b_->AddComponent<Marker>()->id = 3;
        b_->SetActive(false);
    }
    void TearDown() override { engine::Engine::Shutdown(); }
    engine::GameObject *root_, *a_, *b_, *a2_, *ab_;
};

TEST_F(ZindleExtensionsScene, LookupByPath)
{
    EXPECT_EQ(Z::Get<Marker>(root_)->id, 0);
    EXPECT_EQ(Z::Get<Marker>(root_, "A")->id, 1); // first match in child order
    EXPECT_EQ(Z::Get<Marker>(root_, "A/Deep")->id, 2);
    EXPECT_EQ(Z::Get<Marker>(root_, "B")->id, 3); // inactive children are found
    EXPECT_EQ(Z::Get<Marker>(root_, "Nope"), nullptr);
    EXPECT_EQ(Z::Get<Marker>(root_, "A/Nope"), nullptr);
    EXPECT_EQ(Z::Get<Marker>(a2_), nullptr);

    auto ids = [](const std::vector<Marker*>& ms) {
        std::vector<int> out;
        for (auto* m : ms)
            out.push_back(m->id);
        return out;
    };
    Marker* rootMarker = root_->GetComponent<Marker>();
    // The root's own marker, 0, is left out, and Deep follows its parent: the walk goes down
    // before it goes across.
    EXPECT_EQ(ids(Z::GetChildren<Marker>(rootMarker, std::nullopt, false)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(Z::GetChildren<Marker>(rootMarker, std::nullopt, true)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ids(Z::GetChildren<Marker>(rootMarker, "A", false)), (std::vector<int>{2}));
    EXPECT_TRUE(Z::GetChildren<Marker>(rootMarker, "Nope", true).empty());

    Marker* found = nullptr;
    EXPECT_TRUE(Z::TryGet(a_, found));
    EXPECT_EQ(found->id, 1);
    EXPECT_FALSE(Z::TryGet(a2_, found));
    int seen = -1;
    Z::TryComponentActionOnParent<Marker>(a2_, [&](Marker& m) { seen = m.id; });
    EXPECT_EQ(seen, 0);
    std::vector<int> all;
    // Unlike GetChildren, this form also visits the marker on the starting object.
    Z::TryComponentActionOnChildren<Marker>(rootMarker, [&](Marker& m) { all.push_back(m.id); }, true);
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3}));

    EXPECT_FALSE(Z::isPrefab(root_));
    EXPECT_TRUE(Z::isPrefab(engine::GameObject::CreateTemplate("Template")));
}

struct Label : engine::Component {
    std::string text = "unset";
};
struct FancyLabel : Label {};

TEST_F(ZindleExtensionsScene, UIFillsByExactKind)
{
    Z::RegisterUIFill<Label>([](engine::Component& element, const std::any& content) {
        // The pointer form of any_cast gives null for another kind instead of throwing. A bare
        // literal would be held as const char*, which is why the calls below wrap their text in
        // std::string.
        auto* s = std::any_cast<std::string>(&content);
        static_cast<Label&>(element).text = s ? *s : std::string();
    });
    auto* label = a_->AddComponent<Label>();
    auto* fancy = a2_->AddComponent<FancyLabel>();
    Z::Set(label, std::string("Hello"));
    Z::Set(fancy, std::string("Hello"));
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(fancy->text, "unset"); // a derived kind is not in the table
    Z::Set(label, 42);
    EXPECT_EQ(label->text, ""); // content of another kind

    Z::SetActiveContent(label, std::any());
    EXPECT_FALSE(a_->activeSelf());
    Z::SetActiveContent(label, std::string("Back"));
    EXPECT_TRUE(a_->activeSelf());
    EXPECT_EQ(label->text, "Back");
    // The table is static and outlives the scene, so the entry is taken out for later tests.
    Z::UIFillRequests().erase(typeid(Label));
}

TEST_F(ZindleExtensionsScene, HierarchyHelpers)
{
    engine::Transform* t = root_->transform();
    EXPECT_EQ(Z::GetChildren(t, false).size(), 2u);
    EXPECT_EQ(Z::GetChildren(root_, true).size(), 3u);
    EXPECT_EQ(Z::GetSelfActiveChildCount(t), 2);

    Z::EnableOnlyChild(t, 1);
    EXPECT_TRUE(!a_->activeSelf() && b_->activeSelf() && !a2_->activeSelf());
    // A name may match several children: both objects called A come on.
    Z::EnableOnlyChild(t, "A");
    EXPECT_TRUE(a_->activeSelf() && !b_->activeSelf() && a2_->activeSelf());
    Z::EnableOnlyChild(t, 5); // beyond the last child: all off
    EXPECT_EQ(Z::GetSelfActiveChildCount(t), 0);
    // The 2 is a count, not an index, so children 0 and 1 come on.
    Z::EnableUpToChild(t, 2);
    EXPECT_TRUE(a_->activeSelf() && b_->activeSelf() && !a2_->activeSelf());

    ab_->transform()->SetLocalPosition({1, 2, 3});
    b_->transform()->SetLocalPosition({10, 0, 0});
    // Deep keeps local (1, 2, 3) under a parent 10 units further along x, so its world position
    // shifts by 10.
    Z::ReparentKeepLocals(ab_->transform(), b_->transform());
    EXPECT_EQ(ab_->transform()->parent(), b_->transform());
    EXPECT_EQ(ab_->transform()->localPosition(), glm::vec3(1, 2, 3));

    Z::Set(ab_->transform(), {5, 5, 5}, glm::quat(1, 0, 0, 0), {2, 2, 2}, Z::Space::World);
    // The world position is turned into a local one under B, so rounding is allowed for; the scale
    // is set as a local value.
    EXPECT_LT(glm::length(ab_->transform()->position() - glm::vec3(5, 5, 5)), 1e-5f);
    EXPECT_EQ(ab_->transform()->localScale(), glm::vec3(2));
    Z::Clear(ab_->transform(), Z::Space::Self);
    EXPECT_EQ(ab_->transform()->localPosition(), glm::vec3(0));
    EXPECT_EQ(ab_->transform()->localScale(), glm::vec3(1));
}

TEST(ZindleExtensions, Layers)
{
    int mask = 0;
    Z::SetLayer(mask, 3, true);
    Z::SetLayer(mask, 35, true); // only the low five bits count: layer 3 again
    Z::SetLayer(mask, 31, true);
    EXPECT_TRUE(Z::HasLayer(mask, 3));
    EXPECT_TRUE(Z::HasLayer(mask, 31));
    EXPECT_FALSE(Z::HasLayer(mask, 4));
    EXPECT_TRUE(Z::HasLayer(mask, "no such layer")); // -1 tests layer 31
    // An unknown name gives -1, and -1 & 31 is 31, so its answer follows bit 31 and turns false
    // once that is cleared.
    Z::SetLayer(mask, 31, false);
    EXPECT_FALSE(Z::HasLayer(mask, "no such layer"));
    EXPECT_TRUE(Z::HasLayer(1 << 5, "UI"));
    engine::LayerMask lm;
    Z::SetLayer(lm, "Water", true);
    EXPECT_EQ(lm.value, 1 << 4);
}

TEST(ZindleExtensions, ColoursAndGradients)
{
    auto circle = Z::GetSampledColorCircle(3, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(circle.size(), 3u);
    EXPECT_EQ(circle[0], engine::Color(1, 0, 0, 1));
    EXPECT_NEAR(circle[1].g, 1.0f, 1e-5f);
    EXPECT_NEAR(circle[2].b, 1.0f, 1e-5f);
    // The colour form starts at the given colour's hue; its alpha of 0.2 is not carried over.
    EXPECT_EQ(Z::GetSampledColorCircle(2, engine::Color(0, 0, 1, 0.2f))[0], engine::Color(0, 0, 1, 1));

    // Red shifted a third of the way round is green; saturation halved; alpha × reflection.
    engine::Color shifted = Z::HSVShift(engine::Color32(255, 0, 0, 200), 1.0f / 3.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(shifted.ToColor32(), engine::Color32(0, 255, 0, 100));
    engine::Color pale = Z::HSVShift(engine::Color32(255, 0, 0, 255), 0.0f, 0.0f, 0.5f, 1.0f, 2.0f);
    // Alpha doubled would be 510 and is held at 255. Halved saturation lifts green and blue
    // equally, to about 0.5.
    EXPECT_EQ(pale.ToColor32().a, 255);
    EXPECT_NEAR(pale.g, pale.b, 1e-6f);
    EXPECT_GT(pale.g, 0.4f);
    // The multiplier form wraps into [0, 1) even for negative hues.
    engine::Color wrapped = Z::HSVShift(engine::Color32(255, 0, 0, 255), 0.0f, 1.0f, -1.0f / 3.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(wrapped.ToColor32(), engine::Color32(0, 0, 255, 255));

    auto solid = Z::SolidColorGradient({0.2f, 0.4f, 0.6f, 0.5f});
    ASSERT_EQ(solid.colorKeys().size(), 1u);
    EXPECT_EQ(solid.alphaKeys()[0].alpha, 0.5f);
    // The fourth number of a key is its time, not its alpha: red at 0, blue at 1. Alpha comes from
    // the first argument.
    const glm::vec4 keys[] = {{1, 0, 0, 0}, {0, 0, 1, 1}};
    auto gradient = Z::ColorGradient(0.25f, keys);
    EXPECT_EQ(gradient.Evaluate(1.0f), engine::Color(0, 0, 1, 0.25f));
    const glm::vec2 alphas[] = {{0, 0}, {1, 1}};
    auto fade = Z::AlphaGradient(engine::Color::White(), alphas);
    EXPECT_NEAR(fade.Evaluate(0.5f).a, 0.5f, 1e-5f);
    EXPECT_EQ(Z::SetAlpha(engine::Color::Red(), 0.1f).a, 0.1f);
}

TEST(ZindleExtensions, Texts)
{
    // The last two digits matter, not just the last: 11, 12, 13 and 112 take th, though 21 and 101
    // take st. Zero takes th and a negative number gets no ending.
    const std::pair<int, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},  {3, "3rd"},   {4, "4th"},
                                                    {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                    {112, "112th"}, {0, "0th"}, {-3, "-3"},   {101, "101st"}};
    for (auto [n, text] : ordinals)
        EXPECT_EQ(Z::ToOrdinalString(n, "{0}{1}"), text) << n;
    // Doubled braces print as one, so {{{0}}} becomes {2}, and {1} is the ending alone.
    EXPECT_EQ(Z::ToOrdinalString(2, "{{{0}}} place: {1}"), "{2} place: nd");

    EXPECT_EQ(Z::PascalToTitleCase("HomeMainScreen"), "Home Main Screen");
    // A run of capitals is split letter by letter, while a capital already after a space gets no
    // second one.
    EXPECT_EQ(Z::PascalToTitleCase("ABC"), "A B C");
    EXPECT_EQ(Z::PascalToTitleCase("Home Main"), "Home Main");
    EXPECT_EQ(Z::PascalToTitleCase(""), "");

    // From hours up, two units are shown and the rest is dropped: 15 days and 3 hours give 2w 1d.
    // Below an hour a single unit is shown, so 5 minutes and 3 seconds give 5m.
    const std::pair<std::chrono::milliseconds, const char*> spans[] = {
        {45s, "45s"},         {5min + 3s, "5m"},       {2h, "2h 0m"},
        {24h + 5min, "1d 0h"}, {15 * 24h + 3h, "2w 1d"}, {0s, "0s"},
    };
    for (auto [span, text] : spans)
        EXPECT_EQ(Z::ToSimpleString(span), text);
}

TEST(ZindleExtensions, GeometryAndCollections)
{
    EXPECT_EQ(Z::xz({1, 2, 3}), glm::vec3(1, 0, 3));
    const glm::vec3 points[] = {{5, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
    EXPECT_EQ(Z::Closest(points, {0, 0, 0}), glm::vec3(1, 0, 0)); // the first on ties
    // No points give the zero vector, not the reference point.
    EXPECT_EQ(Z::Closest({}, {3, 3, 3}), glm::vec3(0));

    std::vector<int> empty;
    EXPECT_EQ(Z::RandomIndex(empty), -1);
    EXPECT_EQ(Z::RandomIndex(std::vector<int>{7}), 0);
    // An index can report emptiness as -1, but an element cannot, so these two throw.
    EXPECT_THROW(Z::First(empty), std::out_of_range);
    EXPECT_THROW(Z::RandomElement(empty), std::out_of_range);
    std::vector<int> values{4, 8, 15};
    EXPECT_EQ(Z::First(values), 4);
    EXPECT_EQ(Z::Last(values), 15);
    engine::Random::InitState(3);
    for (int i = 0; i < 50; ++i) {
        int r = Z::RandomIndex(values);
        EXPECT_TRUE(r >= 0 && r < 3);
    }

    std::vector<int> deck{1, 2, 3, 4, 5, 6};
    auto copy = Z::ShuffleCopy(deck);
    EXPECT_EQ(copy, deck);
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(copy, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Z::TryRemove(deck, 4));
    EXPECT_FALSE(Z::TryRemove(deck, 4));
    EXPECT_EQ(deck.size(), 5u);

    int calls = 0;
    // Counts its calls, to show that the metric runs once per element and not at all when there is
    // a single candidate.
    auto metric = [&](int v) { ++calls; return static_cast<float>(v); };
    EXPECT_EQ(Z::BestIndex(std::vector<int>{3, 5, 5}, metric, true), 1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Z::BestIndex(std::vector<int>{2, 1, 1}, metric, false), 1);
    calls = 0;
    EXPECT_EQ(Z::BestIndex(std::vector<int>{9}, metric, true), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Z::BestIndex(std::vector<int>{}, metric, true), -1);
    std::list<int> sequence{3, 9, 2};
    EXPECT_EQ(Z::Best(sequence, metric, true), 9);
    EXPECT_EQ(Z::Best(std::list<int>{}, metric, true), 0);
    EXPECT_EQ(Z::BestMetric(sequence, metric, false), 2.0f);
    EXPECT_EQ(Z::BestMetric(std::list<int>{}, metric, false), 0.0f);

    EXPECT_EQ(Z::Sum(std::vector<int>{1, 2, 3}), 6);
    // An integer sum past the range wraps (as 32-bit arithmetic does) rather than being undefined.
    EXPECT_EQ(Z::Sum(std::vector<int>{std::numeric_limits<int>::max(), 1}), std::numeric_limits<int>::min());
    // The sum wraps to the minimum before the division, so the result is negative.
    EXPECT_EQ(Z::Average(std::vector<int>{std::numeric_limits<int>::max(), 1, 0}), std::numeric_limits<int>::min() / 3);
    EXPECT_EQ(Z::Average(std::vector<int>{1, 2}), 1); // integer division
    EXPECT_EQ(Z::Average(std::vector<int>{}), 0);
    // Float division of 0 by 0 gives NaN; the integer form has to answer 0 itself, because integer
    // division by zero is undefined.
    EXPECT_TRUE(std::isnan(Z::Average(std::vector<float>{})));
    const glm::vec3 vs[] = {{1, 0, 0}, {3, 2, 0}};
    EXPECT_EQ(Z::Average(vs), glm::vec3(2, 1, 0));
}

// Records what a lerp reports. The lerp is a local of the coroutine, so it lives in the
// coroutine's frame for the whole wait, and its callback writes into this component.
struct LerpRunner : engine::Component {
    std::vector<float> seen;
    bool done = false;
    float duration = 0.1f;
    engine::Task Run()
    {
        Z::WaitForLerp lerp([this](float t) { seen.push_back(t); }, duration);
        co_await engine::WaitFor(lerp);
        done = true;
    }
};

TEST(ZindleExtensions, WaitForLerpRunsInGameTime)
{
    engine::Engine::Options options;
    // At 0.025 s a frame, 0.1 s takes about four frames; the limit of ten below keeps a wait that
    // never ends from hanging the test.
    options.steppedDeltaTime = 0.025f;
    engine::Engine::Init(options);
    auto* runner = engine::GameObject::Create("Runner")->AddComponent<LerpRunner>();
    runner->StartTask(runner->Run());
    ASSERT_EQ(runner->seen.size(), 1u);
    EXPECT_EQ(runner->seen[0], 0.0f); // at once
    // With time scale 0 frames still run but game time stands still, so the wait must not finish.
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i)
        engine::Engine::Step();
    EXPECT_FALSE(runner->done);
    engine::Time::SetTimeScale(1.0f);
    for (int i = 0; i < 10 && !runner->done; ++i)
        engine::Engine::Step();
    EXPECT_TRUE(runner->done);
    EXPECT_EQ(runner->seen.back(), 1.0f);
    for (size_t i = 1; i < runner->seen.size(); ++i)
        EXPECT_GE(runner->seen[i], runner->seen[i - 1]);
    engine::Engine::Shutdown();
}

} // namespace

TEST_F(ZindleExtensionsScene, RendererHelpers)
{
    // Bounds: renderers of the object and its active descendants, not
    // particle renderers (their object carries an emitter), not the inactive B.
    auto quad = std::make_shared<engine::Mesh>("Quad");
    quad->SetVertices({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    quad->SetColors32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    quad->SetTriangles({0, 1, 2, 0, 2, 3});
    quad->RecalculateBounds();
    EXPECT_EQ(Z::GetRendererBounds(root_).size(), glm::vec3(0.0f)) << "no renderer: an empty box";
    for (engine::GameObject* go : {a_, b_, ab_}) {
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(quad);
        go->AddComponent<engine::MeshRenderer>();
    }
    a_->transform()->SetPosition({10, 0, 0});
    ab_->transform()->SetLocalPosition({0, 5, 0});
    b_->transform()->SetPosition({-50, 0, 0});
    engine::GameObject* sparks = engine::GameObject::Create("Sparks", root_->transform());
    sparks->transform()->SetPosition({0, 0, 100});
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    sparks->AddComponent<engine::ParticleSystemRenderer>();
    ps->main.playOnAwake = false;
    // Emitting by hand gives the emitter live particles, so its absence from the box is not due to
    // having nothing to draw.
    ps->Emit(3);
    const engine::Bounds b = Z::GetRendererBounds(root_);
    // A at x = 10 gives 9 to 11, and Deep 5 above it raises the top to 5. B at x = -50 or the
    // particles at z = 100 would have stretched the box.
    EXPECT_EQ(b.min(), glm::vec3(9, 0, -1));
    EXPECT_EQ(b.max(), glm::vec3(11, 5, 1));

    // Vertex colours: the holder gets its own shifted copy.
    auto* holder = a_->GetComponent<engine::MeshFilter>();
    Z::UpdateVertexColor(holder, 0.0f, 1.0f / 3.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_NE(holder->sharedMesh(), quad);
    EXPECT_EQ(quad->colors32()[0], (engine::Color32{255, 0, 0, 255})) << "the shared mesh is unchanged";
    // Half of 255 is 127.5 and comes out as 127.
    EXPECT_EQ(holder->sharedMesh()->colors32()[0], (engine::Color32{0, 255, 0, 127})) << "red turned a third round, half alpha";
    EXPECT_EQ(ab_->GetComponent<engine::MeshFilter>()->sharedMesh(), quad);
    Z::UpdateVertexColor(nullptr, 0, 0, 1, 1, 1);

    Z::SetVelocity(ps, {1, 2, 3});
    EXPECT_TRUE(ps->velocityOverLifetime.enabled);
    EXPECT_EQ(ps->velocityOverLifetime.space, engine::ParticleSystemSimulationSpace::World);
    EXPECT_EQ(ps->velocityOverLifetime.y, engine::MinMaxValue(2.0f));

    engine::DebugDraw::Clear();
    Z::Draw(b, engine::Color::Red());
    // A box has twelve edges. Clearing first keeps earlier lines out of the count, and builds
    // without debug drawing record none.
    EXPECT_EQ(engine::DebugDraw::lineCount(), engine::DebugDraw::kEnabled ? 12u : 0u);
    engine::DebugDraw::Clear();
}
