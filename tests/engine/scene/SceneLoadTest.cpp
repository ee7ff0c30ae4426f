/*
 * Loads scenes at once, in steps, from a coroutine and from JSON templates, and checks when the
 * new scene takes over from the old one. The fixture registers scenes at build indices 0 and 2,
 * starts in "Splash" and points the content root at a temporary folder, where tests write the
 * templates they need. Marker counts awakenings, which shows whether a loaded scene has really
 * been activated. Since loads finish over frames, the tests step until the operation is done, with
 * an upper limit on the frames.
 */
#include <fstream>

#include "engine/EngineTestSupport.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/NullRenderer.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Task.h"
#include "engine/base/ThreadPool.h"

using namespace engine;

namespace {

class Marker : public Component {
public:
    // Static because scenes create their own markers and the tests hold no pointer to them; SetUp
    // sets it back to 0.
    static int awakeCount;
    void Awake() override { ++awakeCount; }
};
int Marker::awakeCount = 0;

class SceneLoadTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Marker::awakeCount = 0;
        // Templates name components by string, so the type must be registered before a template
        // that uses it is read.
        ComponentRegistry::Register<Marker>("Marker");
        Resources::SetContentRoot(content.path());
        SceneManager::RegisterScene(0, "Splash", [](Scene&) { GameObject::Create("SplashThing"); });
        SceneManager::RegisterScene(2, "Home", [](Scene&) { GameObject::Create("HomeThing")->AddComponent<Marker>(); });
        // The load takes effect at the end of the frame, so the step is what makes "Splash" the
        // active scene.
        SceneManager::LoadScene(0);
        Step();
    }

    void TearDown() override
    {
        // The temporary folder is deleted along with the fixture, so the content root is moved off
        // it first.
        Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        EngineFixture::TearDown();
    }

    void Write(const std::string& name, const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // load can read it.
        std::ofstream(content.path() / name) << text;
    }

    enginetest::TempFolder content;
};

TEST_F(SceneLoadTest, HeldActivationKeepsProgressAtNineTenthsUntilReleased)
{
    AsyncOperation op = SceneManager::LoadSceneAsync("Home");
    // Set before any frame runs, while the scene cannot yet have been activated.
    op.SetAllowSceneActivation(false);
    EXPECT_FALSE(op.isDone());
    for (int i = 0; i < 20; ++i)
        Step();
    // Progress stops at 0.9 while activation is held; the rest comes with the activation itself.
    EXPECT_FLOAT_EQ(op.progress(), 0.9f);
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Splash");
    EXPECT_NE(GameObject::Find("SplashThing"), nullptr);
    EXPECT_EQ(Marker::awakeCount, 0) << "a held scene's objects do not wake";

    op.SetAllowSceneActivation(true);
    Step();
    EXPECT_TRUE(op.isDone());
    EXPECT_FLOAT_EQ(op.progress(), 1.0f);
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Home");
    EXPECT_EQ(SceneManager::ActiveScene().buildIndex(), 2);
    EXPECT_EQ(Marker::awakeCount, 1);
    EXPECT_EQ(GameObject::Find("SplashThing"), nullptr);
}

class Loader : public Component {
public:
    std::vector<float> seen;
};

// The coroutine keeps the pointer and the reference across frames, so both targets must outlive
// it.
Task LoadAndRelease(Loader* self, int& loadedFrames)
{
    AsyncOperation op = SceneManager::LoadSceneAsync(2);
    op.SetAllowSceneActivation(false);
    // A held load never gets past 0.9, so waiting for 1 here would not end.
    while (op.progress() < 0.9f) {
        self->seen.push_back(op.progress());
        co_await NextFrame();
    }
    for (int i = 0; i < 3; ++i) {
        ++loadedFrames;
        co_await NextFrame();
    }
    op.SetAllowSceneActivation(true);
    // Resumes once the scene has been activated, which also ends the task.
    co_await op;
}

TEST_F(SceneLoadTest, ALoadDrivenFromAPersistentTask)
{
    GameObject* go = GameObject::Create("Global");
    // Activating "Home" tears down "Splash"; the loader has to survive that for its task to
    // finish.
    Object::DontDestroyOnLoad(go);
    Loader* loader = go->AddComponent<Loader>();
    int heldFrames = 0;
    TaskHandle h = loader->StartTask(LoadAndRelease(loader, heldFrames));
    // The limit turns a load that never finishes into a failed check instead of a hang.
    for (int i = 0; i < 50 && h.IsRunning(); ++i)
        Step();
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(heldFrames, 3);
    ASSERT_FALSE(loader->seen.empty());
    // The first value is read right after the load was requested, before any progress.
    EXPECT_FLOAT_EQ(loader->seen.front(), 0.0f);
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Home");
    EXPECT_EQ(Marker::awakeCount, 1);
}

TEST_F(SceneLoadTest, SceneTemplatesBuildObjectsAndRenderSettings)
{
    Write("Level.json", R"({
        "objects": [
            {"name": "Road", "children": [{"name": "Lamp", "components": [{"type": "Marker"}]}]},
            {"name": "Off", "active": false, "components": [{"type": "Marker"}]}
        ],
        "renderSettings": {"fog": true, "fogColor": "#FF000080", "fogStartDistance": 20, "fogEndDistance": 140,
                           "ambientMode": 1, "ambientSkyColor": [0.1, 0.2, 0.3]}
    })");
    // The last argument names the template, without the .json ending. Its objects are added before
    // the builder runs, so "FromCode" comes third among the roots.
    SceneManager::RegisterScene(1, "Level", [](Scene&) { GameObject::Create("FromCode"); }, "Level");
    NullRenderer renderer;
    Engine::SetRenderer(&renderer);
    SceneManager::LoadScene("Level");
    Step();
    // The first frame ends with the load; the second one draws the new scene and hands its
    // settings to the renderer.
    Step();
    // The renderer is a local, so the engine has to let go of it before the test returns.
    Engine::SetRenderer(nullptr);

    Scene& s = SceneManager::ActiveScene();
    ASSERT_EQ(s.rootCount(), 3u);
    EXPECT_EQ(s.GetRootGameObjects()[0]->name(), "Road");
    EXPECT_EQ(s.GetRootGameObjects()[2]->name(), "FromCode");
    EXPECT_EQ(Marker::awakeCount, 1) << "the inactive object's marker sleeps";
    EXPECT_NE(s.GetRootGameObjects()[0]->transform()->Find("Lamp"), nullptr);

    const RenderSettings& seen = renderer.lastSettings();
    EXPECT_TRUE(seen.fog);
    EXPECT_FLOAT_EQ(seen.fogColor.r, 1.0f);
    // The last two hex digits of the colour are alpha: 80 is 128, about 0.502 of 255.
    EXPECT_NEAR(seen.fogColor.a, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(seen.fogEndDistance, 140.0f);
    EXPECT_EQ(seen.ambientMode, RenderSettings::AmbientMode::Trilight);
    EXPECT_FLOAT_EQ(seen.ambientSkyColor.b, 0.3f);
}

TEST_F(SceneLoadTest, BadScenesAreReportedAndTheGameGoesOn)
{
    // An unknown name gives an operation that is already done and marked as failed, so a caller
    // waiting on it does not wait forever.
    AsyncOperation unknown = SceneManager::LoadSceneAsync("Nowhere");
    EXPECT_TRUE(unknown.isDone());
    EXPECT_TRUE(unknown.failed());

    Write("Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
    SceneManager::RegisterScene(3, "Bridge", [](Scene&) { GameObject::Create("BridgeThing"); }, "Broken");
    AsyncOperation op = SceneManager::LoadSceneAsync(3);
    for (int i = 0; i < 10 && !op.isDone(); ++i) {
        ThreadPool::WaitIdle(); // the template is read in the background
        Step();
    }
    EXPECT_TRUE(op.isDone());
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Bridge");
    EXPECT_TRUE(ErrorMentions("NoSuchType"));
    EXPECT_NE(GameObject::Find("BridgeThing"), nullptr) << "the builder still fills the scene";
    EXPECT_EQ(GameObject::Find("X"), nullptr) << "a bad template adds nothing";
}

TEST_F(SceneLoadTest, TheBuildListMayChangeWhileALoadIsUnderWay)
{
    // A builder that registers its own scene again while it runs.
    const std::string first = "FirstBuild";
    // Registering again replaces the builder while it runs, yet it still reads its captured string
    // afterwards. The load must therefore run a builder that the replacement does not destroy.
    SceneManager::RegisterScene(1, "Level", [first](Scene&) {
        SceneManager::RegisterScene(1, "Level", [](Scene&) { GameObject::Create("SecondBuild"); });
        GameObject::Create(first);
    });
    SceneManager::LoadScene(1);
    Step();
    EXPECT_NE(GameObject::Find("FirstBuild"), nullptr);

    // A queued load goes ahead as asked when the list is cleared meanwhile.
    SceneManager::LoadScene("Level");
    AsyncOperation held = SceneManager::LoadSceneAsync(2);
    // Both requests are pending at this point, so each must hold on to what it needs from the
    // list.
    SceneManager::ClearBuildList();
    Step();
    // The second load of "Level" runs the builder registered during the first one.
    EXPECT_NE(GameObject::Find("SecondBuild"), nullptr);
    for (int i = 0; i < 5 && !held.isDone(); ++i)
        Step();
    EXPECT_TRUE(held.isDone());
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Home");
}

} // namespace
