// The per-scene screen registry: screens marked for a scene are built in
// their order under the scene's canvas, fetched by type, opened by
// activating them and closed through their hide transition; every open is
// counted for the session's tally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SessionTally.h"
#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "ui/ScreenManager.h"
#include "ui/UIScreenManager.h"
#include "ui/UIScreenSceneAttribute.h"

namespace {

using korvan::SessionTally;
using korvan::UIScreen;
using korvan::UIScreenManager;
using korvan::UIScreenSceneAttribute;

// Enabled runs when a screen becomes active, so the count tells real openings from calls that
// changed nothing.
class Refreshing : public UIScreen {
public:
    int refreshes = 0;
    void Enabled() override { ++refreshes; }
};
// Empty subclasses give each screen a type of its own, since marks and lookups go by exact type:
// asking for Refreshing itself finds no mark.
class FirstOverlay : public Refreshing {};
class SecondOverlay : public Refreshing {};
class ThirdOverlay : public Refreshing {};
class HomeOverlay : public Refreshing {};

// Makes a build function that logs the name when it is called, not when it is marked, so built
// records the true build order. It keeps a bare pointer to that vector, which therefore has to
// outlive the mark.
template <class T>
UIScreenSceneAttribute::Build Builder(const char* name, std::vector<std::string>* built)
{
    return [name, built](engine::Transform* parent) -> UIScreen* {
        built->push_back(name);
        auto* go = engine::GameObject::Create(name, parent);
        // Hidden before the screen is added, so building does not run Enabled and refreshes is
        // still 0 when Open is called.
        go->SetActive(false);
        return go->AddComponent<T>();
    };
}

class ScreenRegistryTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SessionTally::Clear();
    }
    void TearDown() override
    {
        // Marks outlive a test, and their builders point to this fixture's built vector, so they
        // must go before the fixture does. The whole list is unmarked each time, including types
        // that the finished test never marked.
        for (std::type_index type : {std::type_index(typeid(FirstOverlay)), std::type_index(typeid(SecondOverlay)),
                                     std::type_index(typeid(ThirdOverlay)), std::type_index(typeid(HomeOverlay))})
            UIScreenSceneAttribute::Unmark(type);
        SessionTally::Clear();
        EngineFixture::TearDown();
    }
    std::vector<std::string> built;
};

TEST_F(ScreenRegistryTest, MarkedScreensOfTheSceneAreBuiltInOrderAndFetchedByType)
{
    // Marked out of order, one for another scene, one marked twice (the
    // later mark holds), one without a builder.
    UIScreenSceneAttribute::Mark<SecondOverlay>("Level", 5, Builder<SecondOverlay>("Second", &built));
    UIScreenSceneAttribute::Mark<HomeOverlay>("Home", 0, Builder<HomeOverlay>("HomeOnly", &built));
    // Replaced by the next mark: FirstOverlay ends with order -3 and the builder named "First",
    // and "Late" is never built.
    UIScreenSceneAttribute::Mark<FirstOverlay>("Level", 90, Builder<FirstOverlay>("Late", &built));
    UIScreenSceneAttribute::Mark<FirstOverlay>("Level", -3, Builder<FirstOverlay>("First", &built));
    // Without a builder the mark is still listed for the scene, but BuildMarked creates nothing
    // and Get returns null.
    UIScreenSceneAttribute::Mark<ThirdOverlay>("Level", 1);

    const UIScreenSceneAttribute* mark = UIScreenSceneAttribute::Of<FirstOverlay>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->SceneName, "Level");
    EXPECT_EQ(mark->order, -3);
    EXPECT_EQ(UIScreenSceneAttribute::Of<Refreshing>(), nullptr);
    std::vector<int> orders;
    // Other screens may be marked for the same scene, so only this test's types are collected.
    // Marked as 5, 90, -3 and 1, with 90 replaced, they come back as -3, 1, 5.
    for (const auto* m : UIScreenSceneAttribute::ForScene("Level"))
        if (m->type == typeid(FirstOverlay) || m->type == typeid(SecondOverlay) || m->type == typeid(ThirdOverlay))
            orders.push_back(m->order);
    EXPECT_EQ(orders, (std::vector<int>{-3, 1, 5}));

    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    auto* registry = canvasObject->AddComponent<UIScreenManager>();
    const int count = registry->BuildMarked("Level");
    // Only this test's marks are counted here; the game's own screens are
    // marked too when their code is linked in.
    EXPECT_GE(count, 2);
    std::vector<std::string> ours;
    for (const auto& name : built)
        ours.push_back(name);
    // ThirdOverlay has no builder and HomeOverlay belongs to another scene, which leaves two
    // names, with -3 before 5.
    EXPECT_EQ(ours, (std::vector<std::string>{"First", "Second"}));
    // Built in order as the canvas's children, each hidden until opened.
    auto* first = registry->Get<FirstOverlay>();
    auto* second = registry->Get<SecondOverlay>();
    // Stops the test here if either is null, as both are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_LT(first->transform()->GetSiblingIndex(), second->transform()->GetSiblingIndex());
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_EQ(registry->Get<ThirdOverlay>(), nullptr);
    EXPECT_EQ(registry->Get<HomeOverlay>(), nullptr);
}

TEST_F(ScreenRegistryTest, OpenActivatesOnceAndCountsCloseHides)
{
    // "Missions" becomes the object's name, and the tally key is "screens." plus that name, not
    // the type's name.
    UIScreenSceneAttribute::Mark<FirstOverlay>("Level", 0, Builder<FirstOverlay>("Missions", &built));
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    auto* registry = canvasObject->AddComponent<UIScreenManager>();
    registry->BuildMarked("Level");
    FirstOverlay* screen = registry->Open<FirstOverlay>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->gameObject()->activeSelf());
    EXPECT_EQ(screen->refreshes, 1);
    registry->Open<FirstOverlay>(); // already showing: no second refresh, no second count
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(SessionTally::Count("screens.Missions"), 1);
    int closed = 0;
    // This screen has no hide transition, so it is inactive and the callback has run by the time
    // Close returns.
    registry->Close<FirstOverlay>([&closed] { ++closed; });
    EXPECT_FALSE(screen->gameObject()->activeSelf());
    EXPECT_EQ(closed, 1);
    // Opening after a close is a new opening: refreshes and the tally both go from 1 to 2.
    registry->Open<FirstOverlay>();
    EXPECT_EQ(screen->refreshes, 2);
    EXPECT_EQ(SessionTally::Count("screens.Missions"), 2);
    // A type never registered opens nothing.
    EXPECT_EQ(registry->Open<SecondOverlay>(), nullptr);
}

TEST_F(ScreenRegistryTest, ScreenManagerCountsEachScreenItOpens)
{
    auto* go = engine::GameObject::Create("Home");
    go->SetActive(false);
    auto* manager = go->AddComponent<korvan::ScreenManager>();
    // Both children share one type, so only their names can tell them apart in the manager and in
    // the tally.
    for (const char* name : {"Front", "Settings"})
        engine::GameObject::Create(name, go->transform())->AddComponent<FirstOverlay>();
    std::vector<std::string> names{"Front", "Settings"};
    // The position in names becomes the screen's index: Front is 0 and Settings is 1.
    manager->FindScreens(names);
    go->SetActive(true);
    // The four calls ask for 0, 0, 1, 0. The second changes nothing, so Front is counted twice and
    // Settings once.
    manager->Open(0, -1);
    manager->Open(0, -1); // already current
    manager->Open(1, -1);
    manager->Open(0, -1);
    EXPECT_EQ(SessionTally::Count("screens.Front"), 2);
    EXPECT_EQ(SessionTally::Count("screens.Settings"), 1);
}

} // namespace
