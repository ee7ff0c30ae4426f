/*
 * Pins down the exact order of component hooks through waking, enabling, starting, destroying,
 * scene changes and shutdown. Recorders write "name.Hook" entries to a shared journal, and Take
 * hands over what has gathered since the last call, so each comparison covers one action. Changes
 * of active or enabled state act at once, while Start, destruction and scene loads wait for a
 * Step. Recorder callbacks such as onAwake and onDisable let a test change the hierarchy from
 * inside a hook, where a walk over children or components is still under way.
 */
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

using namespace engine;
using enginetest::AddRecorder;
using enginetest::Recorder;

namespace {

using Journal = std::vector<std::string>;

class HookOrderTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Recorder::Journal().clear();
    }
    // Moves the entries out and leaves an empty journal behind, so successive checks never see the
    // same entry twice.
    Journal Take() { return std::exchange(Recorder::Journal(), {}); }
};

TEST_F(HookOrderTest, AddedToActiveObjectWakesAtOnceAndStartsBeforeFirstUpdate)
{
    GameObject* go = GameObject::Create("A");
    AddRecorder(go, "A", true);
    EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable"}));

    Step();
    Journal frame = Take();
    ASSERT_FALSE(frame.empty());
    // Start has to lead the whole frame, ahead of a fixed step as well as of Update.
    EXPECT_EQ(frame.front(), "A.Start");
    // Update then LateUpdate; fixed steps (if any this frame) come before Update.
    auto update = std::find(frame.begin(), frame.end(), "A.Update");
    auto late = std::find(frame.begin(), frame.end(), "A.LateUpdate");
    ASSERT_NE(update, frame.end());
    ASSERT_NE(late, frame.end());
    EXPECT_LT(update, late);

    Step();
    frame = Take();
    // Start belongs to the first frame only; Update comes once in each.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "A.Start"), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "A.Update"), 1);
}

TEST_F(HookOrderTest, InactiveObjectsAndDisabledComponentsFollowTheEngineRules)
{
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    parent->SetActive(false);
    // Without the third argument the recorder leaves out the per-frame hooks, so the checks below
    // can compare whole journals after a Step.
    Recorder* r = AddRecorder(child, "C");
    EXPECT_TRUE(Take().empty()) << "nothing runs on an inactive object";
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());

    parent->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"C.Awake", "C.OnEnable"}));

    // A disabled component still wakes, but is not enabled or started.
    GameObject* other = GameObject::Create("D");
    // Deactivated before the recorder is added, so that Awake is still to come when the component
    // gets disabled.
    other->SetActive(false);
    Recorder* d = AddRecorder(other, "D");
    d->SetEnabled(false);
    other->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"D.Awake"}));
    Step();
    // C was woken above but no frame has run since, so its Start falls due here. D stays silent
    // because it is disabled.
    EXPECT_EQ(Take(), (Journal{"C.Start"}));
    d->SetEnabled(true);
    EXPECT_EQ(Take(), (Journal{"D.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (Journal{"D.Start"}));

    // Deactivating a parent disables the children's components; reactivating
    // enables them again without a second Awake or Start.
    parent->SetActive(false);
    EXPECT_EQ(Take(), (Journal{"C.OnDisable"}));
    EXPECT_FALSE(r->isActiveAndEnabled());
    parent->SetActive(true);
    // The frame gives a second Start the chance to show up; without it the check would only cover
    // the reactivation.
    Step();
    EXPECT_EQ(Take(), (Journal{"C.OnEnable"}));
}

TEST_F(HookOrderTest, DisabledBeforeItsFirstFrameStartsOnlyWhenEnabledAgain)
{
    GameObject* go = GameObject::Create("A");
    Recorder* r = AddRecorder(go, "A", true);
    // Awake and OnEnable have already run at this point, but Start waits for a frame and is held
    // back by the disabling.
    r->SetEnabled(false);
    Step();
    EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    r->SetEnabled(true);
    Step();
    Journal frame = Take();
    // Guards the two index reads below; later entries such as Update are left unchecked.
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[0], "A.OnEnable");
    EXPECT_EQ(frame[1], "A.Start");
}

TEST_F(HookOrderTest, DestroyIsDeferredToTheEndOfTheFrame)
{
    GameObject* go = GameObject::Create("A");
    GameObject* child = GameObject::Create("B", go->transform());
    Recorder* a = AddRecorder(go, "A", true);
    AddRecorder(child, "B");
    Ref<GameObject> goRef(go);
    // Tracks a component on the child, to show that destroying the parent empties references
    // further down the tree.
    Ref<Recorder> childRecorder(child->GetComponent<Recorder>());
    Step();
    Take();

    // Runs inside the Update phase, so the object is marked halfway through a frame that still has
    // LateUpdate to go.
    a->onUpdate = [](Recorder& self) { Object::Destroy(self.gameObject()); };
    Step();
    Journal frame = Take();
    // Whether a fixed step falls in this frame depends on the accumulator, so its entry is removed
    // to make the comparison exact.
    std::erase(frame, "A.FixedUpdate");
    // Destroyed in Update, still late-updated in this frame, then torn down.
    EXPECT_EQ(frame, (Journal{"A.Update", "A.LateUpdate", "A.OnDisable", "B.OnDisable", "A.OnDestroy",
                              "B.OnDestroy"}));
    EXPECT_FALSE(goRef);
    EXPECT_EQ(goRef.Get(), nullptr);
    EXPECT_FALSE(childRecorder);
    EXPECT_TRUE(SceneManager::ActiveScene().GetRootGameObjects().empty());
}

TEST_F(HookOrderTest, DestroyFromInsideEveryKindOfHookIsSafe)
{
    // Each recorder destroys something from inside one of its hooks: itself,
    // its object, its parent, a sibling, an object already queued.
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    GameObject* c = GameObject::Create("C");
    // Awake runs at once on an active object, before onAwake could be assigned. With the root
    // inactive, the hooks of A and B are all in place before they fire.
    root->SetActive(false);

    Recorder* ra = AddRecorder(a, "A");
    ra->onAwake = [](Recorder& self) { Object::Destroy(&self); };
    Recorder* rb = AddRecorder(b, "B");
    rb->onStart = [root](Recorder&) { Object::Destroy(root); };
    // Runs while the teardown of the root is in progress, so C joins the queue during that same
    // pass and still goes in it.
    rb->onDisable = [c](Recorder&) { Object::Destroy(c); };
    rb->onDestroy = [root](Recorder& self) {
        Object::Destroy(root);           // already being destroyed
        Object::Destroy(self.gameObject()); // the same
        GameObject::Create("MadeInOnDestroy", root->transform()); // refused parent
    };
    Recorder* rc = AddRecorder(c, "C");
    // Asks for the destruction of an object whose teardown is already running; the journal must
    // still hold a single C.OnDestroy.
    rc->onDestroy = [](Recorder& self) { Object::Destroy(self.gameObject()); };

    root->SetActive(true);
    // The first frame does all the work; two more would reveal a hook that ran twice or a leftover
    // object.
    Step(3);
    Journal all = Take();
    // C wakes as it is added (its object is active); A destroys itself in
    // Awake but, deferred, still starts; B destroys the root in Start and C
    // in OnDisable; all of it is torn down at the end of the first frame.
    EXPECT_EQ(all, (Journal{"C.Awake", "C.OnEnable", "A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Start",
                            "A.Start", "B.Start", "A.OnDisable", "A.OnDestroy", "B.OnDisable", "B.OnDestroy",
                            "C.OnDisable", "C.OnDestroy"}));
    // The object made in OnDestroy could not join the dying root, so it ends up as a root of the
    // scene itself.
    auto& roots = SceneManager::ActiveScene().GetRootGameObjects();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->name(), "MadeInOnDestroy");
    EXPECT_TRUE(ErrorMentions("being destroyed"));
}

TEST_F(HookOrderTest, SceneLoadTearsDownTheOldSceneAndKeepsPersistentObjects)
{
    SceneManager::RegisterScene(0, "First", [](Scene&) {
        GameObject* go = GameObject::Create("InFirst");
        AddRecorder(go, "First");
        GameObject* keep = GameObject::Create("Kept");
        AddRecorder(keep, "Kept");
        Object::DontDestroyOnLoad(keep);
    });
    SceneManager::RegisterScene(1, "Second", [](Scene&) {
        GameObject* go = GameObject::Create("InSecond");
        AddRecorder(go, "Second");
    });
    SceneManager::LoadScene(0);
    EXPECT_TRUE(Take().empty()) << "a load happens at the end of the frame";
    Step();
    // Builders run before the scene is loaded, so its objects wake on
    // activation; an object moved to the persistent scene wakes at once.
    EXPECT_EQ(Take(), (Journal{"Kept.Awake", "Kept.OnEnable", "First.Awake", "First.OnEnable"}));
    EXPECT_EQ(SceneManager::ActiveScene().name(), "First");

    SceneManager::LoadScene("Second");
    Step();
    // The previous load took effect at the end of its frame, so both Starts are still due. They
    // run first, then the old scene is torn down, and only after that do the new scene's objects
    // wake.
    EXPECT_EQ(Take(), (Journal{"Kept.Start", "First.Start", "First.OnDisable", "First.OnDestroy", "Second.Awake",
                               "Second.OnEnable"}));
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Second");
    EXPECT_EQ(SceneManager::ActiveScene().buildIndex(), 1);
    EXPECT_NE(GameObject::Find("Kept"), nullptr);
    EXPECT_EQ(GameObject::Find("InFirst"), nullptr);

    // An index without a registered scene is reported by the call itself, so no frame is needed
    // before the check.
    SceneManager::LoadScene(7);
    EXPECT_TRUE(ErrorMentions("no scene at build index 7"));
}

TEST_F(HookOrderTest, ShutdownTearsDownEverything)
{
    GameObject* go = GameObject::Create("A");
    AddRecorder(go, "A");
    GameObject* keep = GameObject::Create("K");
    AddRecorder(keep, "K");
    Object::DontDestroyOnLoad(keep);
    Take();
    Engine::Shutdown();
    // The active scene goes first and the persistent objects last.
    EXPECT_EQ(Take(), (Journal{"A.OnDisable", "A.OnDestroy", "K.OnDisable", "K.OnDestroy"}));
    Engine::Init();
}

TEST_F(HookOrderTest, RefEmptiesOnlyWhenItsTargetIsGone)
{
    GameObject* go = GameObject::Create("A");
    Recorder* r = AddRecorder(go, "A");
    Ref<Recorder> ref(r);
    // A reference converted to a base type follows the same target, so both must empty together.
    Ref<Component> base = ref;
    Ref<GameObject> object(go);
    Object::Destroy(r);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_TRUE(r->IsDestroyPending());
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(base);
    EXPECT_TRUE(object) << "destroying a component leaves its object";
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // What remains is the Transform, which cannot be destroyed on its own.
    EXPECT_EQ(go->componentCount(), 1u);

    Object::Destroy(go->transform());
    EXPECT_TRUE(ErrorMentions("Transform cannot be destroyed"));

    // At 1/60 s a frame, 0.5 s is 30 frames. The checks stand at 29 and 31, about 0.483 s and
    // 0.517 s, so that rounding of the summed time cannot decide the result.
    Object::Destroy(go, 0.5f);
    Step(29);
    EXPECT_TRUE(object);
    Step(2);
    EXPECT_FALSE(object);
}

TEST_F(HookOrderTest, AHookMovingAChildAwayLeavesItsSiblingsInStep)
{
    // The first child leaves its parent from inside its own hook while the
    // parent's activation (then deactivation) is passing through the children.
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    GameObject* a = GameObject::Create("A", parent->transform());
    GameObject* b = GameObject::Create("B", parent->transform());
    Recorder* ra = AddRecorder(a, "A");
    // Leaving the parent moves B from index 0 to 1 no longer: it slides to index 0, and a walk
    // that simply counted on to index 1 would miss it.
    ra->onAwake = [](Recorder& self) { self.transform()->SetParent(nullptr); };
    AddRecorder(b, "B");
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Journal{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    EXPECT_TRUE(b->activeInHierarchy());

    GameObject* c = GameObject::Create("C", parent->transform());
    Recorder* rb = b->GetComponent<Recorder>();
    rb->onDisable = [](Recorder& self) {
        // OnDisable also comes during teardown; the check keeps the hook from reparenting an
        // object that is about to go.
        if (!self.IsDestroyPending())
            self.transform()->SetParent(nullptr);
    };
    AddRecorder(c, "C");
    Take();
    parent->SetActive(false);
    // B leaves an inactive parent and becomes an active root, so OnEnable follows its OnDisable
    // straight away. C must still get its own OnDisable although B has left the list before it.
    EXPECT_EQ(Take(), (Journal{"B.OnDisable", "B.OnEnable", "C.OnDisable"}));
    EXPECT_FALSE(c->activeInHierarchy()) << "no update reaches a child of an inactive object";
}

TEST_F(HookOrderTest, DetachingChildrenFromADyingObjectIsRefusedNotEndless)
{
    GameObject* parent = GameObject::Create("P");
    GameObject::Create("A", parent->transform());
    GameObject::Create("B", parent->transform());
    Recorder* r = AddRecorder(parent, "P");
    // Each detach is refused because the parent is dying, so the children stay. A loop that ran
    // until no child was left would never finish.
    r->onDestroy = [](Recorder& self) { self.transform()->DetachChildren(); };
    Object::Destroy(parent);
    Step();
    EXPECT_TRUE(ErrorMentions("being destroyed"));
    // Neither child may have slipped out as a root of its own.
    EXPECT_TRUE(SceneManager::ActiveScene().GetRootGameObjects().empty());
}

} // namespace
