/*
 * Checks two pools that copy a template component. DynamicPool hands out inactive items before it
 * makes new ones and takes them back through Release, while DynamicIndexedPool grows until a
 * requested index exists. The fixture supplies the template, a Marker under a holder object, and
 * the tests watch parents, active flags and counts.
 */
#include "core/DynamicPool.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/DynamicIndexedPool.h"
#include "engine/EngineTestSupport.h"

using engine::GameObject;

namespace {

class Marker : public engine::Component {
public:
    int tag = 0;
};

class DynamicPoolTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        holder = GameObject::Create("Holder");
        // The holder stands away from the origin so that local and world positions differ. If a
        // release kept the local (3, 4, 5), the world position would become (13, 4, 5) and the
        // check would fail.
        holder->transform()->SetPosition({10, 0, 0});
        GameObject* source = GameObject::Create("Marker", holder->transform());
        marker = source->AddComponent<Marker>();
    }
    GameObject* holder = nullptr;
    Marker* marker = nullptr;
};

} // namespace

TEST_F(DynamicPoolTest, ReusesAnInactiveItemBeforeMakingOne)
{
    korvan::DynamicPool<Marker> pool(marker, holder->transform());
    int initialised = 0;
    // Numbers each item as it is made, which also counts how often the pool calls the initialiser.
    auto init = [&](Marker* m) { m->tag = ++initialised; };
    Marker* first = pool.Get(init);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, marker);
    EXPECT_EQ(first->tag, 1);
    EXPECT_EQ(first->transform()->parent(), holder->transform());
    Marker* second = pool.Get(init);
    EXPECT_NE(second, first) << "every item in use: a new one";
    EXPECT_EQ(initialised, 2);

    // Takes the item out of the holder first, so Release has to restore the parent as well as
    // deactivate it.
    first->transform()->SetParent(nullptr);
    first->transform()->SetPosition({3, 4, 5});
    pool.Release(first);
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_EQ(first->transform()->parent(), holder->transform());
    EXPECT_EQ(first->transform()->position(), glm::vec3(3, 4, 5)) << "world placement kept";

    Marker* reused = pool.Get(init);
    EXPECT_EQ(reused, first);
    EXPECT_FALSE(reused->gameObject()->activeSelf()) << "the caller activates it";
    // A reused item is not initialised again, so state left by its last use is still there for the
    // caller to deal with.
    EXPECT_EQ(initialised, 2);
    EXPECT_EQ(pool.size(), 2u);
}

TEST_F(DynamicPoolTest, ItemsOfAnotherPoolAreRefused)
{
    korvan::DynamicPool<Marker> pool(marker, holder->transform());
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    // Both pools copy the same template, so neither component type nor content tells their items
    // apart. The pool has to know which ones it made, and the template itself is a stranger too.
    korvan::DynamicPool<Marker> other(marker, elsewhere->transform());
    Marker* theirs = other.Get();
    ASSERT_NE(theirs, nullptr);
    for (Marker* stranger : {theirs, marker}) {
        pool.Release(stranger);
        EXPECT_TRUE(stranger->gameObject()->activeSelf()) << "left as it is";
    }
    EXPECT_EQ(theirs->transform()->parent(), elsewhere->transform());
    EXPECT_TRUE(ErrorMentions("did not make"));
    Marker* mine = pool.Get();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(pool.size(), 1u);
}

TEST_F(DynamicPoolTest, DestroyedItemsDropOut)
{
    korvan::DynamicPool<Marker> pool(marker, holder->transform());
    Marker* item = pool.Get();
    pool.Release(item);
    engine::Object::Destroy(item->gameObject());
    // Lets the destruction finish. The pool must then forget the item, so the size of 1 counts
    // just the replacement.
    Step();
    Marker* made = pool.Get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pool.size(), 1u);
}

TEST_F(DynamicPoolTest, IndexedGetGrowsWithActiveCopies)
{
    // Without an explicit parent the pool takes over the template's.
    korvan::DynamicIndexedPool<Marker> pool(marker);
    EXPECT_FALSE(marker->gameObject()->activeSelf()) << "the template is put away";
    EXPECT_EQ(pool.parent(), holder->transform());
    // Index 5 needs items 0 to 5, so one call makes six.
    Marker* last = pool.Get(5);
    EXPECT_EQ(pool.Count(), 6);
    ASSERT_NE(last, nullptr);
    int seen = 0;
    for (Marker* m : pool) {
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->gameObject()->activeSelf());
        EXPECT_EQ(m->transform()->parent(), holder->transform());
        ++seen;
    }
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(pool[5], last);
    EXPECT_EQ(pool.Get(2), pool[2]);
    EXPECT_EQ(pool.Count(), 6) << "no growth below the count";
    EXPECT_EQ(pool.Get(-1), nullptr);
}

TEST_F(DynamicPoolTest, IndexedPoolFromExistingItems)
{
    GameObject* other = GameObject::Create("Other");
    Marker* second = GameObject::Create("Second", holder->transform())->AddComponent<Marker>();
    std::vector<Marker*> items{marker, second};
    // The given items become the first entries as they are, and the parent passed here applies to
    // items made later, such as index 2 below.
    korvan::DynamicIndexedPool<Marker> pool(items, other->transform());
    EXPECT_TRUE(marker->gameObject()->activeSelf()) << "the template keeps its state";
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool[0], marker);
    EXPECT_EQ(pool[1], second);
    Marker* third = pool.Get(2);
    EXPECT_EQ(third->transform()->parent(), other->transform());

    korvan::DynamicIndexedPool<Marker> own{std::span<Marker* const>(items)};
    EXPECT_EQ(own.parent(), holder->transform());
    // An empty list offers no item to serve as template, so construction throws.
    EXPECT_THROW(korvan::DynamicIndexedPool<Marker>(std::span<Marker* const>()), std::invalid_argument);
}
