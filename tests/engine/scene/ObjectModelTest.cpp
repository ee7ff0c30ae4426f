/*
 * Checks the parts of the object model that need few or no frames: transform maths, lookups by
 * path and type, layer names, and the Event and Hook callback holders. Tag and the other small
 * components exist to be found, counted or told apart. The type lookups are repeated after
 * components are added and destroyed, since an answer remembered from before must not survive such
 * a change. The last test compares what the component registry says of a type's per-frame hooks
 * with what the loop really calls.
 */
#include "engine/EngineTestSupport.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"

using namespace engine;

namespace {

class Tag : public Component {
public:
    // Tells one Tag from another when a lookup could return either.
    int id = 0;
};
class Other : public Component {
};

class ObjectModelTest : public enginetest::EngineFixture {
};

TEST_F(ObjectModelTest, TransformsComposeAndKeepWorldPlacementWhenReparented)
{
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    a->transform()->SetPosition({10, 0, 0});
    // A quarter turn about y takes forward from +z to +x.
    a->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    a->transform()->SetLocalScale({2, 2, 2});
    // Scale comes first, then rotation, then translation: (0,0,1) becomes (0,0,2), then (2,0,0),
    // then (12,0,0).
    b->transform()->SetLocalPosition({0, 0, 1});

    // B sits one local unit forward of A, which faces +x at scale 2.
    EXPECT_TRUE(Vector::Approximately(b->transform()->position(), {12, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(a->transform()->TransformPoint({0, 0, 1}), {12, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(a->transform()->InverseTransformPoint({12, 0, 0}), {0, 0, 1}));
    // A direction is only rotated and keeps its length; a vector, on the next line, is scaled as
    // well and comes out twice as long. Neither takes in the position.
    EXPECT_TRUE(Vector::Approximately(a->transform()->TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(a->transform()->TransformVector({0, 0, 1}), {2, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(b->transform()->lossyScale(), {2, 2, 2}));

    // By default the world placement is kept, so the local values change: a local scale of 1 under
    // a parent scaled by 2 becomes 2.
    b->transform()->SetParent(nullptr);
    EXPECT_TRUE(Vector::Approximately(b->transform()->position(), {12, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(b->transform()->localScale(), {2, 2, 2}));
    EXPECT_TRUE(Vector::Approximately(b->transform()->forward(), {1, 0, 0}));

    // With false the local values stay and the world placement follows from the new parent
    // instead.
    b->transform()->SetParent(a->transform(), false);
    EXPECT_TRUE(Vector::Approximately(b->transform()->localPosition(), {12, 0, 0})) << "local values kept";

    // A parent inside its own subtree is refused.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_TRUE(ErrorMentions("cannot become its parent"));

    GameObject* c = GameObject::Create("C");
    c->transform()->SetPosition({0, 0, 5});
    c->transform()->LookAt(glm::vec3(0, 0, 0));
    EXPECT_TRUE(Vector::Approximately(c->transform()->forward(), {0, 0, -1}));
    // The quarter turn about the origin moves (0,0,5) to (5,0,0) and turns the object with it, so
    // it still faces the centre.
    c->transform()->RotateAround(glm::vec3(0, 0, 0), {0, 1, 0}, 90);
    EXPECT_TRUE(Vector::Approximately(c->transform()->position(), {5, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(c->transform()->forward(), {-1, 0, 0}));
}

TEST_F(ObjectModelTest, LookupsByNamePathAndTypeIncludeInactiveWhenAsked)
{
    GameObject* root = GameObject::Create("Root");
    GameObject* body = GameObject::Create("Body", root->transform());
    GameObject* head = GameObject::Create("Head", body->transform());
    GameObject* hat = GameObject::Create("Hat", head->transform());
    // Hat keeps its own active flag but becomes inactive in the hierarchy, which is what the
    // searches go by.
    head->SetActive(false);
    hat->AddComponent<Tag>()->id = 7;
    root->AddComponent<Tag>()->id = 1;
    body->AddComponent<Other>();

    // A path from a transform passes through the inactive Head, unlike the search from the top
    // further down.
    EXPECT_EQ(root->transform()->Find("Body/Head/Hat"), hat->transform());
    EXPECT_EQ(root->transform()->Find("Body"), body->transform());
    EXPECT_EQ(root->transform()->Find("Body/Nope"), nullptr);
    // An empty path segment matches no child; it is not skipped.
    EXPECT_EQ(root->transform()->Find("Body//Head"), nullptr);
    EXPECT_EQ(GameObject::Find("Root/Body"), body);
    EXPECT_EQ(GameObject::Find("Hat"), nullptr) << "only active objects are found from the top";

    // The search begins with the object itself, so the root's own Tag is the one found. The Tag on
    // Hat counts only when inactive objects are asked for.
    EXPECT_EQ(root->GetComponentsInChildren<Tag>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Tag>(true).size(), 2u);
    EXPECT_EQ(body->GetComponentInChildren<Tag>(), nullptr);
    EXPECT_EQ(body->GetComponentInChildren<Tag>(true)->id, 7);
    EXPECT_EQ(hat->GetComponentInParent<Tag>()->id, 1) << "the inactive hat and head are passed over";
    EXPECT_EQ(hat->GetComponentInParent<Tag>(true)->id, 7);
    EXPECT_EQ(body->GetComponentInParent<Tag>()->id, 1);
    EXPECT_EQ(hat->GetComponentsInParent<Tag>(true).size(), 2u);
    EXPECT_NE(hat->GetComponent<Transform>(), nullptr);
    EXPECT_EQ(head->transform()->GetSiblingIndex(), 0);
}

TEST_F(ObjectModelTest, LayersByName)
{
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Korvan"), -1);
    nlohmann::ordered_json table = {{"0", "Default"}, {"8", "Korvan"}, {"9", "Rider"}, {"31", "Board"}};
    ASSERT_TRUE(LayerMask::LoadTable(table));
    EXPECT_EQ(LayerMask::NameToLayer("Korvan"), 8);
    EXPECT_EQ(LayerMask::LayerToName(31), "Board");
    EXPECT_EQ(LayerMask::LayerToName(5), "") << "the table replaces the built-in names";
    // An unknown name adds no bit, so the mask is 256 + 512 = 768.
    EXPECT_EQ(LayerMask::GetMask("Korvan", "Rider", "Unknown"), (1 << 8) | (1 << 9));
    EXPECT_TRUE(LayerMask(LayerMask::GetMask("Board")).Contains(31));

    std::string error;
    // Keys are layer numbers written as strings, and 40 lies outside the 32 bits of a mask.
    EXPECT_FALSE(LayerMask::LoadTable({{"40", "X"}}, &error));
    EXPECT_NE(error.find("0 to 31"), std::string::npos);
    // One name on two layers is refused, as NameToLayer could not give a single answer.
    EXPECT_FALSE(LayerMask::LoadTable({{"1", "X"}, {"2", "X"}}, &error));
    EXPECT_EQ(LayerMask::NameToLayer("Korvan"), 8) << "a bad table changes nothing";

    GameObject* go = GameObject::Create("G");
    // 32 is one past the last layer, so the object keeps layer 0.
    go->SetLayer(32);
    EXPECT_EQ(go->layer(), 0);
    go->SetLayer(LayerMask::NameToLayer("Rider"));
    EXPECT_EQ(go->layer(), 9);
}

TEST(EventTest, ListenersMayUnsubscribeAndSubscribeDuringDispatch)
{
    Event<int> e;
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which captures it by reference and reads it only
    // during Invoke, after it has been assigned.
    EventToken second = 0;
    EventToken first = e.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.Unsubscribe(first); // itself
        e.Unsubscribe(second); // a later one: not called in this dispatch
        // Subscribing in the middle of a dispatch takes effect from the next one, so "added 1"
        // never appears.
        e.Subscribe([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = e.Subscribe([&](int) { calls.push_back("second"); });
    e.Subscribe([&](int v) { calls.push_back("third " + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1"}));
    calls.clear();
    e.Invoke(2);
    // The new listener runs after those subscribed before it. The first was called once only,
    // having removed itself, so nothing is added again.
    EXPECT_EQ(calls, (std::vector<std::string>{"third 2", "added 2"}));
    EXPECT_EQ(e.ListenerCount(), 2u);
    e.Unsubscribe(0);
    e.Unsubscribe(12345);
    e.Clear();
    EXPECT_TRUE(e.Empty());
}

TEST(HookTest, OneDelegateWithAFallback)
{
    Hook<int(int)> seed;
    EXPECT_FALSE(seed);
    // An empty hook returns a value-initialised result, here 0; InvokeOr takes the fallback as its
    // first argument and the call's arguments after it.
    EXPECT_EQ(seed.Invoke(3), 0);
    EXPECT_EQ(seed.InvokeOr(-1, 3), -1);
    seed.Set([](int v) { return v * 2; });
    EXPECT_EQ(seed(3), 6);
    seed.Set([](int v) { return v + 1; });
    EXPECT_EQ(seed(3), 4) << "a second installer replaces the first";
    Hook<void()> empty;
    empty.Invoke();

    // A delegate may replace or clear the hook while it runs.
    Hook<int(int)> once;
    const std::string captured(64, 'x'); // owns memory, so a freed delegate shows
    // Set replaces the closure that is running, and the captured string is read after that. The
    // call must keep the old closure alive until it returns: 1 + 64 = 65 now, and the new delegate
    // gives -1 next time.
    once.Set([&once, captured](int v) {
        once.Set([](int w) { return -w; });
        return v + static_cast<int>(captured.size());
    });
    EXPECT_EQ(once(1), 65);
    EXPECT_EQ(once(1), -1);
    // The same with Clear: the string is read once the hook is already empty.
    once.Set([&once, captured](int) {
        once.Clear();
        return static_cast<int>(captured.size());
    });
    EXPECT_EQ(once(0), 64);
    EXPECT_FALSE(once);
}

} // namespace

namespace {

// Adds nothing, so that a lookup for Tag has to match it through its base class.
class Derived : public Tag {
};
// Each N is a separate type, a cheap way to ask for many types that no object has.
template <int N>
class Numbered : public Component {
};

template <int... N>
void ExpectNoneNumbered(GameObject* go, std::integer_sequence<int, N...>)
{
    // The fold asks for each number in turn and stops at the first component found.
    const bool noneFound = ((go->GetComponent<Numbered<N>>() == nullptr) && ...);
    EXPECT_TRUE(noneFound);
}

TEST_F(ObjectModelTest, LookupsByTypeFollowComponentsAddedAndDestroyed)
{
    GameObject* go = GameObject::Create("Looked up");
    // Misses are remembered too, and forgotten once a match is added.
    EXPECT_EQ(go->GetComponent<Tag>(), nullptr);
    EXPECT_EQ(go->GetComponent<Tag>(), nullptr);
    Other* other = go->AddComponent<Other>();
    // A component of an unrelated type must not turn the remembered miss into a match.
    EXPECT_EQ(go->GetComponent<Tag>(), nullptr);
    Derived* derived = go->AddComponent<Derived>();
    EXPECT_EQ(go->GetComponent<Tag>(), derived) << "found through its base";
    EXPECT_EQ(go->GetComponent<Derived>(), derived);
    EXPECT_EQ(go->GetComponent<Other>(), other);
    Tag* plain = go->AddComponent<Tag>();
    EXPECT_EQ(go->GetComponent<Tag>(), derived) << "the first match stays first";

    // Both the Tag and the Derived answers point at this component. After the frame they must be
    // looked up afresh, or they would return a destroyed object.
    Object::Destroy(derived);
    Step();
    EXPECT_EQ(go->GetComponent<Tag>(), plain);
    EXPECT_EQ(go->GetComponent<Derived>(), nullptr);
    EXPECT_EQ(go->GetComponent<Other>(), other);
    // More types looked up than are remembered still answer right.
    EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
    // Each round asks for seventeen types, fourteen of them misses. The second round returns to
    // the early ones after all the others have been through.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(go->GetComponent<Tag>(), plain);
        EXPECT_EQ(go->GetComponent<Other>(), other);
        EXPECT_EQ(go->GetComponent<Derived>(), nullptr);
        ExpectNoneNumbered(go, std::make_integer_sequence<int, 14>{});
    }
}

} // namespace

namespace {

class CountsUpdates : public Component {
public:
    void Update() override { ++updates; }
    int updates = 0;
};
class InheritsUpdate : public CountsUpdates {
};
class StepsByHand : public Component {
public:
    using Component::Update;
    // An overload with another signature, not an override. It would hide the base's Update(),
    // which the using declaration keeps visible.
    void Update(float) { ++steps; }
    int steps = 0;
};

TEST_F(ObjectModelTest, TheFrameLoopCallsThePerFrameHooksATypeHas)
{
    EXPECT_TRUE(ComponentRegistry::Of<CountsUpdates>().runsUpdate());
    EXPECT_TRUE(ComponentRegistry::Of<InheritsUpdate>().runsUpdate()) << "an override in a base counts";
    EXPECT_FALSE(ComponentRegistry::Of<InheritsUpdate>().runsLateUpdate());
    EXPECT_FALSE(ComponentRegistry::Of<StepsByHand>().runsUpdate()) << "an Update with arguments is no hook";
    EXPECT_FALSE(ComponentRegistry::Of<Tag>().runsFixedUpdate());

    GameObject* go = GameObject::Create("Hooks");
    auto* inherits = go->AddComponent<InheritsUpdate>();
    auto* byHand = go->AddComponent<StepsByHand>();
    // Three frames call the inherited Update three times; the overload with an argument stays at
    // zero.
    Step(3);
    EXPECT_EQ(inherits->updates, 3);
    EXPECT_EQ(byHand->steps, 0);
}

} // namespace
