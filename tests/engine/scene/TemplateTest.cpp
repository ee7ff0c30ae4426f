/*
 * Covers templates from JSON text to live copies: reading and error reports, building on the main
 * thread over several frames, instantiation, waking order and writing back to JSON. Tests write
 * files into a temporary content root, load them by path and compare the resulting object trees.
 * Loaded templates are kept by path until Clear, so a test that needs a fresh build must clear
 * them first. Step drives the asynchronous loads, and the build budget sets how much is built in
 * one frame.
 */
#include <algorithm>
#include <fstream>
#include <optional>

#include "engine/EngineTestSupport.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/base/Quaternion.h"
#include "engine/io/Resources.h"
#include "engine/scene/Templates.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Vector.h"

using namespace engine;

namespace {

// The gap between the values shows that a number in JSON is taken as the enum's value and not as
// its position in the list.
enum class Mood { Calm = 0, Angry = 2 };

// Carries fields of many kinds, from plain numbers to an enum, a layer mask, a list and references
// to an object and a component, so one template can exercise their reading, copying and writing.
class Spinner : public Component {
public:
    float speed = 1.0f;
    int turns = 0;
    std::string label;
    bool clockwise = true;
    glm::vec3 axis{0, 1, 0};
    Color tint = Color::White();
    Mood mood = Mood::Calm;
    LayerMask hits;
    std::vector<int> steps;
    Ref<GameObject> tip;
    Ref<Spinner> partner;
    int64_t score = 0;
    // Stays at -1 until Awake runs, which tells a component that never woke from one that woke
    // with some speed.
    int awakeSpeedSeen = -1;
    int reversed = 0;

    void Awake() override { awakeSpeedSeen = static_cast<int>(speed); }
    void Reverse() { ++reversed; }

    static void RegisterFields(ComponentFields<Spinner>& f)
    {
        // The names are the keys used in JSON, and their order shows in the error for an unknown
        // field, where a test expects the list to begin with speed, turns. The two counters used
        // for checking are left out, so they are not part of the template's data.
        f.Field("speed", &Spinner::speed)
            .Field("turns", &Spinner::turns)
            .Field("label", &Spinner::label)
            .Field("clockwise", &Spinner::clockwise)
            .Field("axis", &Spinner::axis)
            .Field("tint", &Spinner::tint)
            .Field("mood", &Spinner::mood)
            .Field("hits", &Spinner::hits)
            .Field("steps", &Spinner::steps)
            .Field("tip", &Spinner::tip)
            .Field("partner", &Spinner::partner)
            .Field("score", &Spinner::score);
        // Registering the method under a name is what lets SendMessage reach it by text.
        f.Method("Reverse", &Spinner::Reverse);
    }
};

class TemplateTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ComponentRegistry::Register<Spinner>("Spinner");
        LayerMask::SetLayerName(8, "Props");
        LayerMask::SetLayerName(9, "Rider");
        Resources::SetContentRoot(content.path());
    }
    void TearDown() override
    {
        // The budget and the content root are static settings that outlive the test, so both are
        // put back here. The root must stop pointing at the temporary folder before the fixture's
        // members are destroyed.
        Templates::SetBuildBudget(defaultBudget);
        Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        EngineFixture::TearDown();
    }
    // Read while the fixture is being constructed, before a test body can change the budget.
    const int defaultBudget = Templates::BuildBudget();
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be loaded straight afterwards.
    void Write(const std::string& name, const std::string& text) { std::ofstream(content.path() / name) << text; }

    enginetest::TempFolder content;
};

// Three objects in a chain, Cone, Top and Tip. Top is inactive and the Spinner on Tip is disabled,
// so both flags can be checked separately after copying. The two Spinners refer to each other,
// which needs the whole tree to exist before references are resolved.
const char* CONE = R"({
    "name": "Cone", "layer": "Props", "tag": "Obstacle",
    "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
    "components": [{"type": "Spinner", "fields": {
        "speed": 2.5, "turns": 3, "label": "cone", "clockwise": false, "axis": [1, 0, 0],
        "tint": "#00FF00", "mood": 2, "hits": ["Props", "Rider"], "steps": [1, 2, 3],
        "tip": "Top/Tip", "partner": {"object": "Top/Tip", "component": "Spinner"}}}],
    "children": [
        {"name": "Top", "active": false, "children": [
            {"name": "Tip", "components": [{"type": "Spinner", "enabled": false, "fields": {"partner": ""}}]}
        ]}
    ]
})";

TEST_F(TemplateTest, LoadedTemplatesAreCopiedDeeplyWithFieldsAndReferences)
{
    Write("Cone.json", CONE);
    GameObject* tpl = Templates::Load("Cone");
    ASSERT_NE(tpl, nullptr) << ::testing::PrintToString(errors);
    EXPECT_TRUE(tpl->isTemplate());
    EXPECT_FALSE(tpl->activeInHierarchy());
    EXPECT_EQ(Templates::Load("Cone"), tpl) << "kept by path";
    auto* tplSpinner = tpl->GetComponent<Spinner>();
    EXPECT_EQ(tplSpinner->awakeSpeedSeen, -1) << "templates never wake";

    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    GameObject* copy = Instantiate(tpl, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Cone(Clone)");
    EXPECT_EQ(copy->layer(), 8);
    EXPECT_EQ(copy->tag(), "Obstacle");
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_TRUE(Vector::Approximately(copy->transform()->localPosition(), {1, 2, 3}));
    // The parent stands at (10, 0, 0) without rotation or scale, so the local (1, 2, 3) lands at
    // (11, 2, 3).
    EXPECT_TRUE(Vector::Approximately(copy->transform()->position(), {11, 2, 3}));
    EXPECT_TRUE(Vector::Approximately(copy->transform()->forward(), {1, 0, 0}));

    auto* s = copy->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    // Awake truncates the loaded 2.5 to 2; had it run before the fields were set, it would have
    // seen the default 1.0 and stored 1.
    EXPECT_EQ(s->awakeSpeedSeen, 2) << "fields are set before Awake";
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->turns, 3);
    EXPECT_EQ(s->label, "cone");
    EXPECT_FALSE(s->clockwise);
    EXPECT_EQ(s->axis, glm::vec3(1, 0, 0));
    EXPECT_EQ(s->tint, Color(0, 1, 0, 1));
    EXPECT_EQ(s->mood, Mood::Angry);
    // Layers 8 and 9 give the bits 256 and 512, together 768.
    EXPECT_EQ(s->hits.value, (1 << 8) | (1 << 9));
    EXPECT_EQ(s->steps, (std::vector<int>{1, 2, 3}));

    // References inside the tree point at the copies, not the template.
    Transform* tip = copy->transform()->Find("Top/Tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(s->tip.Get(), tip->gameObject());
    EXPECT_EQ(s->partner.Get(), tip->GetComponent<Spinner>());
    EXPECT_EQ(tip->GetComponent<Spinner>()->partner.Get(), s);
    EXPECT_FALSE(tip->GetComponent<Spinner>()->enabled());
    EXPECT_FALSE(tip->gameObject()->activeInHierarchy()) << "Top is inactive in the template";
    // The plain search skips the Tip because its parent Top is inactive; passing true takes it in,
    // which gives 2.
    EXPECT_EQ(copy->GetComponentsInChildren<Spinner>().size(), 1u);
    EXPECT_EQ(copy->GetComponentsInChildren<Spinner>(true).size(), 2u);

    // Copying a copy, without the suffix, keeps everything too.
    InstantiateOptions plain;
    plain.cloneSuffix = false;
    GameObject* again = Instantiate(copy, plain);
    // The source is already named Cone(Clone), so the unchanged name shows that no second suffix
    // was added.
    EXPECT_EQ(again->name(), "Cone(Clone)");
    EXPECT_EQ(again->GetComponent<Spinner>()->tip.Get(), again->transform()->Find("Top/Tip")->gameObject());

    // Written back, the tree reads the same.
    auto json = Templates::ToJson(*tpl);
    GameObject* reread = Templates::FromJson(json, "round trip");
    ASSERT_NE(reread, nullptr) << ::testing::PrintToString(errors);
    // Compares the two written forms, so whatever the writer puts out for the first tree must
    // survive being read and written again.
    EXPECT_EQ(Templates::ToJson(*reread), json);

    // The return value counts the receivers that had the method, hence 1 here and 0 for an unknown
    // name.
    EXPECT_EQ(copy->SendMessage("Reverse"), 1);
    EXPECT_EQ(s->reversed, 1);
    EXPECT_EQ(copy->SendMessage("NoSuchMethod"), 0);
}

TEST_F(TemplateTest, BadContentGivesReadableErrorsAndNoTemplate)
{
    struct Case {
        const char* json;
        const char* expected; // part of the error
    };
    // Two numbers sit just past a limit. 9223372036854775808 is 2^63, one more than int64 can
    // hold. 4294967304 is 2^32 + 8, which would become the valid layer 8 if it were cut to 32 bits
    // before the check. The nested case expects the path A/B, so an error names the object within
    // its tree.
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Unknown"}]})", "object \"A\": component \"Unknown\": no component type"},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"sped": 1}}]})",
         "field \"sped\": no such field; its fields are speed, turns"},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]})",
         "field \"speed\": expected a number, got the text \"fast\""},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"turns": 1.5}}]})",
         "field \"turns\": expected a whole number"},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"score": 9223372036854775808.0}}]})",
         "field \"score\": the number 9.223372036854776e+18 is out of range for int64"},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"axis": [1, 2]}}]})",
         "field \"axis\": expected an array of 3 numbers"},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"steps": [1, "x"]}}]})",
         "field \"steps\": element 1: expected a whole number"},
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Spinner", "fields": {"tip": "Nope"}}]}]})",
         "object \"A/B\": component \"Spinner\": field \"tip\": no object at the path \"Nope\""},
        {R"({"name": "A", "components": [{"type": "Spinner", "fields": {"hits": ["Nowhere"]}}]})",
         "no layer is named \"Nowhere\""},
        {R"({"name": "A", "layer": "Nowhere"})", "object \"A\": no layer \"Nowhere\""},
        {R"({"name": "A", "layer": 4294967304})", "object \"A\": no layer 4294967304"},
        {R"({"name": "A", "colour": 1})", "unknown key \"colour\""},
        {R"({"name": "A", "transform": {"position": [0, 0]}})", "transform position: expected an array of 3 numbers"},
        {R"({"name": "A", "components": [{"type": "Transform"}]})", "the transform is given by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Write("Bad.json", c.json);
        std::string error;
        // The same path is loaded again for each case with new text, so a failed load must not be
        // kept the way a successful one is.
        EXPECT_EQ(Templates::Load("Bad", &error), nullptr);
        EXPECT_NE(error.find("template \"Bad\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(Templates::Load("Missing", &error), nullptr);
    EXPECT_NE(error.find("Missing"), std::string::npos);
    // The text breaks off after the key, so this fails in the JSON parser and not in the
    // template's own checks.
    Write("Broken.json", "{\"name\": ");
    EXPECT_EQ(Templates::Load("Broken", &error), nullptr);
}

TEST_F(TemplateTest, BackgroundLoadBuildsOnTheMainThread)
{
    Write("Cone.json", CONE);
    AsyncResult<GameObject*> op = Templates::LoadAsync("Cone");
    EXPECT_FALSE(op.isDone());
    // WaitIdle lets the file read end on the pool, and Step then gives the main thread its turn to
    // build. The bound of 5 turns a load that never ends into a failed assertion instead of a
    // hang.
    for (int i = 0; i < 5 && !op.isDone(); ++i) {
        ThreadPool::WaitIdle();
        Step();
    }
    ASSERT_TRUE(op.isDone());
    ASSERT_NE(op.result(), nullptr);
    EXPECT_EQ(op.result()->name(), "Cone");
    EXPECT_TRUE(Templates::IsLoaded("Cone"));
    EXPECT_EQ(Templates::Load("Cone"), op.result());

    AsyncResult<GameObject*> missing = Templates::LoadAsync("Missing");
    for (int i = 0; i < 5 && !missing.isDone(); ++i) {
        ThreadPool::WaitIdle();
        Step();
    }
    EXPECT_TRUE(missing.isDone());
    EXPECT_EQ(missing.result(), nullptr);
    // A failed load still becomes done, so a caller has to look at failed or at the null result to
    // tell it from a success.
    EXPECT_TRUE(missing.failed());
}

// Many templates read on the thread pool and built a few a frame: the same
// objects, in the order asked, as loading each in one go; the progress
// rises from 0 to 1 and never falls.
TEST_F(TemplateTest, ManyTemplatesLoadOverFramesAsTheSameObjectsAsOneGo)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        std::string text = CONE;
        // The search includes the quotes and matches case, so it hits the name and not the label
        // "cone". The 6 characters replaced are the four letters and both quotes.
        text.replace(text.find("\"Cone\""), 6, "\"Cone" + std::to_string(i) + "\"");
        Write("Cone" + std::to_string(i) + ".json", text);
        paths.push_back("Cone" + std::to_string(i));
    }
    // The missing path goes third, between Cone1 and Cone2, so the later check of names by index
    // shows that a gap leaves the order of the rest intact.
    paths.insert(paths.begin() + 2, "Missing");
    Templates::SetBuildBudget(4); // a cone is three objects: one a frame

    AsyncResult<std::vector<GameObject*>> op = Templates::LoadAllAsync(paths);
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.progress(), 0.0f);
    std::vector<float> progress;
    int frames = 0;
    size_t loadedBefore = 0;
    while (!op.isDone() && frames < 50) {
        Step();
        ++frames;
        progress.push_back(op.progress());
        size_t loaded = 0;
        for (const auto& path : paths)
            loaded += Templates::IsLoaded(path) ? 1 : 0;
        // Compares with the count after the previous frame. A second cone in the same frame would
        // bring the total to six objects, above the budget of 4.
        EXPECT_LE(loaded - loadedBefore, 1u) << "one template a frame at this budget (frame " << frames << ")";
        loadedBefore = loaded;
    }
    ASSERT_TRUE(op.isDone());
    // Five cones at no more than one a frame need at least five frames.
    EXPECT_GE(frames, 5);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
    EXPECT_GT(progress.front(), 0.0f);
    // The middle sample must still be below 1, so progress cannot jump to the end early and stay
    // there while cones are being built.
    EXPECT_LT(progress[progress.size() / 2], 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(ErrorMentions("Missing"));

    ASSERT_EQ(op.result().size(), 5u) << "the missing one is left out";
    std::vector<std::string> spread;
    for (size_t i = 0; i < op.result().size(); ++i) {
        EXPECT_EQ(op.result()[i]->name(), "Cone" + std::to_string(i));
        EXPECT_EQ(op.result()[i], Templates::Load("Cone" + std::to_string(i))) << "kept as Load keeps them";
        // The written text is stored because it has to be compared after Clear, when the templates
        // are loaded afresh.
        spread.push_back(Templates::ToJson(*op.result()[i]).dump());
    }
    // Asked again: done at once with the kept templates.
    AsyncResult<std::vector<GameObject*>> again = Templates::LoadAllAsync({"Cone0", "Cone1"});
    ASSERT_TRUE(again.isDone());
    EXPECT_EQ(again.result(), (std::vector<GameObject*>{op.result()[0], op.result()[1]}));

    // Without this, Load would hand back the kept templates and the comparison would set the
    // spread build against itself.
    Templates::Clear();
    for (size_t i = 0; i < spread.size(); ++i) {
        GameObject* once = Templates::Load("Cone" + std::to_string(i));
        ASSERT_NE(once, nullptr);
        EXPECT_EQ(Templates::ToJson(*once).dump(), spread[i]);
    }
}

// Under the stepped clock a spread load ends on the same frame every time,
// however quickly the reads end: asked within a frame, the reads are looked
// at from the next frame on (which waits for them).
TEST_F(TemplateTest, ASpreadLoadTakesTheSameFramesEveryTime)
{
    // Makes the request from Update, so it falls inside a frame and not between two steps. The
    // optional stays empty until then and keeps later updates from asking again.
    class Asker : public Component {
    public:
        std::optional<AsyncResult<std::vector<GameObject*>>> op;
        void Update() override
        {
            if (!op)
                op = Templates::LoadAllAsync({"Cone", "Cone2"});
        }
    };
    Write("Cone.json", CONE);
    Write("Cone2.json", CONE);
    // Two cones hold six objects and the budget is 4, so the build has to be split over two
    // frames.
    Templates::SetBuildBudget(4);
    std::vector<int> frames;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Kept templates would finish the request at once, so each attempt starts with none.
        Templates::Clear();
        auto* asker = GameObject::Create("Asker")->AddComponent<Asker>();
        int n = 0;
        // The optional is tested first because op is still empty before the first step.
        while (!(asker->op && asker->op->isDone()) && n < 20) {
            Step();
            ++n;
        }
        frames.push_back(n);
        Object::Destroy(asker->gameObject());
        Step();
    }
    // Asked in the first frame, one cone built in each of the next two.
    EXPECT_EQ(frames, (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(TemplateTest, InstantiatePlacesTheCopyBeforeItWakes)
{
    // Records its world position in Awake; a copy placed only after waking would have stored some
    // other position than (5, 6, 7).
    class Where : public Component {
    public:
        glm::vec3 seen{0.0f};
        void Awake() override { seen = transform()->position(); }
    };
    GameObject* tpl = GameObject::CreateTemplate("Thing");
    tpl->AddComponent<Where>();
    GameObject* copy = Instantiate(tpl, glm::vec3(5, 6, 7), Quaternion::Euler(0, 180, 0));
    EXPECT_EQ(copy->GetComponent<Where>()->seen, glm::vec3(5, 6, 7));
    EXPECT_TRUE(Vector::Approximately(copy->transform()->forward(), {0, 0, -1}));
    EXPECT_EQ(copy->scene(), &SceneManager::ActiveScene());

    // Under a scaled parent, keeping the world placement or the local one.
    GameObject* scaled = GameObject::Create("Scaled");
    scaled->transform()->SetPosition({1, 0, 0});
    scaled->transform()->SetLocalScale({2, 2, 2});
    tpl->transform()->SetLocalPosition({0, 0, 3});
    InstantiateOptions stay;
    stay.parent = scaled->transform();
    stay.worldPositionStays = true;
    GameObject* kept = Instantiate(tpl, stay);
    // The copy keeps the template's world position and scale, so under a parent scaled by 2 its
    // own local scale has to come out as 0.5.
    EXPECT_TRUE(Vector::Approximately(kept->transform()->position(), {0, 0, 3}));
    EXPECT_TRUE(Vector::Approximately(kept->transform()->lossyScale(), {1, 1, 1}));
    GameObject* local = Instantiate(tpl, scaled->transform());
    // Here (0, 0, 3) is read as local to the parent: doubled to (0, 0, 6), then moved by (1, 0,
    // 0), giving (1, 0, 6).
    EXPECT_TRUE(Vector::Approximately(local->transform()->position(), {1, 0, 6}));
}

// A layout read with its root hidden, copied under a live parent and shown
// later: every component of the copy wakes exactly once when it is shown
// (the root's before its children's, each before its own OnEnable), and
// references between them already point into the copy.
TEST_F(TemplateTest, AHiddenRootWakesWhenShownLater)
{
    // Static because a local class cannot use the ordinary locals of the function around it. The
    // list therefore outlives one run of the test and is cleared before use.
    static std::vector<std::string> hooks;
    class Hooked : public Component {
    public:
        Ref<GameObject> other;
        static void RegisterFields(ComponentFields<Hooked>& f) { f.Field("other", &Hooked::other); }
        // Naming the referenced object in the log shows whether the reference was already resolved
        // at the moment of waking.
        void Awake() override { hooks.push_back("Awake " + gameObject()->name() + (other ? " sees " + other->name() : "")); }
        void OnEnable() override { hooks.push_back("OnEnable " + gameObject()->name()); }
    };
    ComponentRegistry::Register<Hooked>("Hooked");
    hooks.clear();
    Write("Panel.json", R"({"name": "Panel", "active": false,
        "components": [{"type": "Hooked", "fields": {"other": "Button"}}],
        "children": [{"name": "Button", "components": [{"type": "Hooked"}]},
                     {"name": "Hidden", "active": false, "components": [{"type": "Hooked"}]}]})");
    std::string error;
    GameObject* tpl = Templates::Load("Panel", &error);
    ASSERT_TRUE(tpl) << error;
    EXPECT_TRUE(hooks.empty()) << "a template never wakes";
    GameObject* parent = GameObject::Create("Canvas");
    GameObject* copy = Instantiate(tpl, parent->transform());
    Step();
    EXPECT_TRUE(hooks.empty()) << "a hidden copy does not wake";
    copy->SetActive(true);
    // Four entries and no more: the object Hidden is inactive in its own right, so showing the
    // root does not wake it. Only the root carries the clone suffix.
    EXPECT_EQ(hooks, (std::vector<std::string>{"Awake Panel(Clone) sees Button", "OnEnable Panel(Clone)", "Awake Button",
                                               "OnEnable Button"}));
    EXPECT_EQ(copy->GetComponent<Hooked>()->other.Get(), copy->transform()->Find("Button")->gameObject());
    copy->SetActive(false);
    copy->SetActive(true);
    // Hiding and showing again may add further OnEnable entries, so the count looks at the Awake
    // line alone.
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "Awake Panel(Clone) sees Button"), 1);
    copy->transform()->Find("Hidden")->gameObject()->SetActive(true);
    EXPECT_EQ(hooks.back(), "OnEnable Hidden");
    Object::Destroy(copy);
    Step();
}

// Templates name the engine's own components without any game code having
// registered them first.
TEST(ComponentNamesTest, EngineComponentsAreKnownByName)
{
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody",
                             "WheelCollider", "CharacterController", "HingeJoint", "FixedJoint", "CharacterJoint",
                             "Spline", "MeshFilter", "MeshRenderer"})
        EXPECT_NE(ComponentRegistry::Find(name), nullptr) << name;
}

} // namespace

namespace {

using Json = nlohmann::ordered_json;

// A chain of `depth` objects, each the only child of the one before, made
// from the inside out (no recursion in the test either).
Json Chain(int depth)
{
    // Starts with the innermost object and wraps it once per turn: for a depth of 3, n2 goes into
    // n1 and that into n0. Moving the node into its parent avoids copying the whole subtree at
    // each level.
    Json node = {{"name", "n" + std::to_string(depth - 1)}};
    for (int i = depth - 2; i >= 0; --i) {
        Json parent = {{"name", "n" + std::to_string(i)}};
        parent["children"] = Json::array();
        parent["children"].push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

// Templates nested 3,000 levels deep through "children" once overflowed the
// builder's stack, and writing a deep tree copied each subtree once per
// level: both walk with a stack of their own now, in the same order.
TEST_F(TemplateTest, DeepTreesAreBuiltAndWrittenWithoutRecursion)
{
    constexpr int kDepth = 3000;
    const Json document = Chain(kDepth);
    std::string error;
    GameObject* root = Templates::FromJson(document, "deep", &error);
    ASSERT_NE(root, nullptr) << error;
    int depth = 1;
    const Transform* t = root->transform();
    // The loop stops at the first object without exactly one child and leaves t there, so the name
    // check below can confirm that it is the innermost one. The depth starts at 1 to count the
    // root.
    for (; t->childCount() == 1; t = t->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(t->gameObject()->name(), "n" + std::to_string(kDepth - 1));

    const Json written = Templates::ToJson(*root);
    const Json* node = &written;
    int writtenDepth = 1;
    // The walk relies on the writer leaving out the children key for an object that has none.
    for (; node->contains("children"); node = &(*node)["children"][0])
        ++writtenDepth;
    EXPECT_EQ(writtenDepth, kDepth);
    EXPECT_EQ((*node)["name"], "n" + std::to_string(kDepth - 1));

    // Siblings keep their order, children before the next sibling.
    const Json wide = Json::parse(R"({"name": "r", "children": [
        {"name": "a", "children": [{"name": "a1"}, {"name": "a2"}]}, {"name": "b"}]})");
    GameObject* built = Templates::FromJson(wide, "wide", &error);
    ASSERT_NE(built, nullptr) << error;
    // The input holds only names and children, so the match also requires the writer to leave out
    // settings that have their default values.
    EXPECT_EQ(Templates::ToJson(*built), wide);
}

// A value nested far deeper than any template needs, in code-made JSON: an
// error for that key, never a crash.
TEST_F(TemplateTest, DeeplyNestedValuesAreErrorsNotCrashes)
{
    // Wraps the number 1 in an array 10,000 times, from the inside out, moving the value at each
    // turn.
    Json deep = 1;
    for (int i = 0; i < 10000; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    for (const char* key : {"tag", "layer", "active"}) {
        Json document = {{"name", "x"}};
        // The value is moved into the document and back out after the check, so one deep value
        // serves all three keys. Copying it would recurse once per level in the JSON library and
        // could exhaust the stack in the test itself.
        document[key] = std::move(deep);
        std::string error;
        EXPECT_EQ(Templates::FromJson(document, "deep value", &error), nullptr) << key;
        EXPECT_NE(error.find(key), std::string::npos) << error;
        deep = std::move(document[key]);
    }
}

} // namespace
