/*
 * Checks that a pool hands out copies of its templates, takes them back by identity and refuses
 * bad input, mostly seen through its parked and checkout counts. The fixture supplies two
 * templates and a pool that is not built yet, so a test calls Init before it can get a copy. The
 * templates carry a component that counts Awake calls, which tells a newly made copy from a reused
 * one. Destruction is checked only after a Step, through a Ref that turns false. The last test has
 * the pool built from JSON content instead of by a call to Init.
 */
#include "core/ObjectPool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "engine/EngineTestSupport.h"
#include "engine/io/Resources.h"
#include "engine/scene/Templates.h"

using engine::GameObject;
using korvan::ObjectPool;

namespace {

// Counts the creation-time set-up of copies.
class Prop : public engine::Component {
public:
    // Shared by all copies of both templates, so a test sees totals and not counts per object.
    static inline int awakes = 0;
    static inline int enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
};

class ObjectPoolTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Static counters outlive a test, so they restart here. Adding the component to a template
        // below does not count: a later test still expects 0 awakes after an Init without
        // prewarming.
        Prop::awakes = Prop::enables = 0;
        cone = GameObject::CreateTemplate("Cone");
        cone->AddComponent<Prop>();
        bin = GameObject::CreateTemplate("Bin");
        bin->AddComponent<Prop>();
        pool = GameObject::Create("Pool")->AddComponent<ObjectPool>();
    }
    void TearDown() override
    {
        engine::Object::Destroy(cone);
        engine::Object::Destroy(bin);
        EngineFixture::TearDown();
    }

    // Passed to Init as {cone, bin}, these get the indices 0 and 1 that the tests use.
    GameObject* cone = nullptr;
    GameObject* bin = nullptr;
    ObjectPool* pool = nullptr;
};

} // namespace

TEST_F(ObjectPoolTest, PrewarmParksOneReadyCopyPerTemplate)
{
    EXPECT_FALSE(pool->HasCheckouts()) << "false before Init";
    // True prewarms one copy per template; with false the first copy is made by the first
    // GetObject.
    pool->Init(std::vector<GameObject*>{cone, bin}, true);
    EXPECT_FALSE(pool->HasCheckouts());
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pool->ParkedCount(i), 1);
        EXPECT_EQ(pool->CheckoutCount(i), 0);
    }
    // Two templates with one copy each give 2. Awake has already run although the copies lie
    // parked and inactive.
    EXPECT_EQ(Prop::awakes, 2) << "each copy ran its creation-time set-up";
    ASSERT_EQ(pool->transform()->childCount(), 2u);
    GameObject* parked = pool->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(parked->name(), "Cone");
    EXPECT_FALSE(parked->activeSelf());
    // The index is the position in the list given to Init. GetPrefab returns the template itself,
    // not a copy of it.
    EXPECT_EQ(pool->GetObjectIndex("Bin"), 1);
    EXPECT_EQ(pool->GetPrefab("Bin"), bin);
    EXPECT_EQ(pool->GetPrefab(0), cone);
    EXPECT_EQ(pool->GetPrefab("Crate"), nullptr);
}

TEST_F(ObjectPoolTest, CopiesComeOutInactiveAndTheLastReleasedIsReusedFirst)
{
    pool->Init(std::vector<GameObject*>{cone, bin}, false);
    // Nothing is parked, so both calls make a copy; index 0 and the name "Cone" lead to the same
    // template.
    GameObject* a = pool->GetObject(0);
    GameObject* b = pool->GetObject("Cone");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(Prop::awakes, 2);
    EXPECT_EQ(Prop::enables, 2) << "activated once when made";
    // A copy leaves the pool as an inactive root object, and the caller has to activate it.
    for (GameObject* copy : {a, b}) {
        EXPECT_EQ(copy->name(), "Cone");
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->transform()->parent(), nullptr);
        EXPECT_FALSE(copy->isTemplate());
    }
    EXPECT_EQ(pool->CheckoutCount(0), 2);
    EXPECT_TRUE(pool->HasCheckouts());

    // Changes the state first, to show that a release switches the copy off but does not reset its
    // placement.
    b->SetActive(true);
    b->transform()->SetLocalPosition({1, 2, 3});
    // The order matters: a is parked first and b on top of it, so the next GetObject takes b and
    // leaves a as the one parked copy.
    pool->ReleaseObject(a);
    pool->ReleaseObject(b);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(b->transform()->parent(), pool->transform());
    EXPECT_EQ(b->transform()->localPosition(), glm::vec3(1, 2, 3)) << "local placement kept";
    EXPECT_FALSE(pool->HasCheckouts());

    GameObject* again = pool->GetObject(0);
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->transform()->parent(), nullptr);
    // The old placement comes back with the copy, so a caller that needs another one must set it.
    EXPECT_EQ(again->transform()->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(again->activeSelf());
    EXPECT_EQ(Prop::awakes, 2) << "a warm pool creates nothing";
    EXPECT_EQ(pool->ParkedCount(0), 1);
}

TEST_F(ObjectPoolTest, UnknownNamesAndIndicesGiveNothing)
{
    pool->Init(std::vector<GameObject*>{cone}, false);
    EXPECT_EQ(pool->GetObject("Crate"), nullptr);
    EXPECT_EQ(pool->GetObjectIndex("Crate"), -1);
    // With one template only index 0 is valid. An unknown name gives -1, and passing that on to
    // GetObject also ends in null.
    EXPECT_EQ(pool->GetObject(1), nullptr);
    EXPECT_EQ(pool->GetObject(-1), nullptr);
    EXPECT_FALSE(pool->HasCheckouts());
    EXPECT_EQ(Prop::awakes, 0);
}

TEST_F(ObjectPoolTest, ReleasingAParkedCopyAgainChangesNothing)
{
    pool->Init(std::vector<GameObject*>{cone}, false);
    GameObject* a = pool->GetObject(0);
    pool->ReleaseObject(a);
    // Without a guard this would park the copy twice and take the checkouts to -1.
    pool->ReleaseObject(a);
    EXPECT_EQ(pool->ParkedCount(0), 1);
    EXPECT_EQ(pool->CheckoutCount(0), 0);
    EXPECT_FALSE(pool->HasCheckouts());

    // The one parked copy goes to the first call; the second finds nothing parked and must make a
    // new one.
    GameObject* first = pool->GetObject(0);
    GameObject* second = pool->GetObject(0);
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a) << "a copy is never handed out twice";
    EXPECT_EQ(pool->CheckoutCount(0), 2);
}

TEST_F(ObjectPoolTest, AStrangerIsDestroyedAndReported)
{
    pool->Init(std::vector<GameObject*>{cone}, false);
    GameObject* stranger = GameObject::Create("Stranger");
    // The raw pointer cannot tell whether the object still exists after the release; the Ref can.
    engine::Ref<GameObject> handle(stranger);
    pool->ReleaseObject(stranger);
    EXPECT_TRUE(ErrorMentions("Stranger"));
    EXPECT_EQ(pool->ParkedCount(0), 0);
    EXPECT_FALSE(pool->HasCheckouts());
    Step();
    EXPECT_FALSE(handle) << "destroyed";
    // Null is accepted; the check is simply that the call returns.
    pool->ReleaseObject(nullptr);

    // Before Init every object is a stranger.
    ObjectPool* empty = GameObject::Create("Empty")->AddComponent<ObjectPool>();
    empty->ReleaseObject(GameObject::Create("Cone"));
    EXPECT_FALSE(empty->HasCheckouts());
}

TEST_F(ObjectPoolTest, CopiesAreKnownByIdentityNotByName)
{
    pool->Init(std::vector<GameObject*>{cone}, false);
    ObjectPool* other = GameObject::Create("OtherPool")->AddComponent<ObjectPool>();
    other->Init(std::vector<GameObject*>{cone}, false);

    // Named like a template of this pool, but made elsewhere: strangers.
    GameObject* othersCopy = other->GetObject(0);
    GameObject* lookalike = GameObject::Create("Cone");
    for (GameObject* stranger : {othersCopy, lookalike}) {
        engine::Ref<GameObject> handle(stranger);
        pool->ReleaseObject(stranger);
        EXPECT_EQ(pool->ParkedCount(0), 0);
        Step();
        EXPECT_FALSE(handle) << "destroyed";
    }
    EXPECT_TRUE(ErrorMentions("no copy of this pool"));
    // The other pool is not told that its copy was destroyed here, so it still counts it as out.
    EXPECT_EQ(other->CheckoutCount(0), 1);

    // Its own copy comes back even when renamed while out.
    GameObject* own = pool->GetObject(0);
    own->SetName("Renamed");
    pool->ReleaseObject(own);
    EXPECT_EQ(pool->ParkedCount(0), 1);
    EXPECT_EQ(pool->CheckoutCount(0), 0);
    EXPECT_EQ(pool->GetObject(0), own);
}

TEST_F(ObjectPoolTest, ACopyDestroyedWhileParkedIsReplaced)
{
    pool->Init(std::vector<GameObject*>{cone}, false);
    GameObject* a = pool->GetObject(0);
    pool->ReleaseObject(a);
    // Destroyed without telling the pool, which must not count or hand out the dead entry
    // afterwards.
    engine::Object::Destroy(a);
    Step();
    EXPECT_EQ(pool->ParkedCount(0), 0);
    GameObject* fresh = pool->GetObject(0);
    ASSERT_NE(fresh, nullptr);
    // One awake for the destroyed copy and one for its replacement.
    EXPECT_EQ(Prop::awakes, 2);
    EXPECT_EQ(pool->CheckoutCount(0), 1);
}

TEST_F(ObjectPoolTest, BadTemplateListsAreRefused)
{
    // A different object with the same name. Names serve as lookup keys, so they must be unique
    // within a pool.
    GameObject* otherCone = GameObject::CreateTemplate("Cone");
    EXPECT_THROW(pool->Init(std::vector<GameObject*>{cone, otherCone}, true), std::invalid_argument);
    EXPECT_THROW(pool->Init(std::vector<GameObject*>{cone, nullptr}, true), std::invalid_argument);
    // A refused list leaves no trace: even the valid cone ahead of the bad entry is not
    // registered, and the same pool can still be built below.
    EXPECT_FALSE(pool->IsBuilt());
    EXPECT_EQ(pool->GetObjectIndex("Cone"), -1);
    EXPECT_EQ(Prop::awakes, 0) << "nothing prewarmed";
    engine::Object::Destroy(otherCone);

    // Several lists are joined in order.
    pool->Init(std::vector<std::vector<GameObject*>>{{bin}, {cone}}, false);
    EXPECT_EQ(pool->GetObjectIndex("Bin"), 0);
    EXPECT_EQ(pool->GetObjectIndex("Cone"), 1);
}

TEST_F(ObjectPoolTest, AuthoredTemplatesBuildThePoolWhenItWakes)
{
    enginetest::TempFolder content;
    std::filesystem::create_directories(content.path() / "Props");
    std::ofstream(content.path() / "Props" / "Crate.json") << R"({"name": "Crate"})";
    std::ofstream(content.path() / "Props" / "Barrel.json") << R"({"name": "Barrel"})";
    std::ofstream(content.path() / "PropPool.json")
        << R"({"name": "PropPool", "components": [{"type": "ObjectPool", "fields": {"objects": ["Props/Crate", "Props/Barrel"]}}]})";
    // Must precede the loads, as the template paths are relative to this root and leave out
    // ".json".
    engine::Resources::SetContentRoot(content.path());
    GameObject* tpl = engine::Templates::Load("PropPool");
    ASSERT_NE(tpl, nullptr) << (errors.empty() ? "" : errors.front());
    // No Init call follows: waking the live copy builds the pool from its "objects" field, in list
    // order.
    GameObject* live = engine::Instantiate(tpl);
    auto* authored = live->GetComponent<ObjectPool>();
    ASSERT_NE(authored, nullptr);
    EXPECT_TRUE(authored->IsBuilt());
    EXPECT_EQ(authored->GetObjectIndex("Barrel"), 1);
    GameObject* crate = authored->GetObject("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->name(), "Crate");

    std::ofstream(content.path() / "Broken.json")
        << R"({"name": "Broken", "components": [{"type": "ObjectPool", "fields": {"objects": ["Props/Missing"]}}]})";
    // A path that cannot be loaded leaves the component in place but unbuilt, and the error names
    // the path.
    GameObject* broken = engine::Instantiate(engine::Templates::Load("Broken"));
    EXPECT_FALSE(broken->GetComponent<ObjectPool>()->IsBuilt());
    EXPECT_TRUE(ErrorMentions("Props/Missing"));
    // Templates and content root are shared by the whole process, so they are put back for the
    // tests that follow.
    engine::Templates::Clear();
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
}
