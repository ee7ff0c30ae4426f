/*
 * Checks the glTF importer with one committed binary sample and a few damaged documents, at three
 * levels: the parsed model, the template object tree, and loading by path through the mesh,
 * template and scene loaders. Parsing tests hand bytes straight to Read, while loading tests copy
 * the sample into a temporary folder and make that the content root first. Templates, importer
 * models, meshes and the content root are shared static state, so the fixture resets them after
 * each test. Background tests depend on order: start the load, let the pool finish, then step
 * frames until the result appears.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <glm/gtc/quaternion.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/GameObject.h"
#include "engine/base/ThreadPool.h"
#include "engine/render/Material.h"

using namespace engine;

namespace {

// The component the sample file names in a node's extras.
class GltfSampleMarker : public Component {};
// Runs during static initialisation, so the name in the sample's extras is known before a test
// builds the template. The comma operator drops the result of Register and yields true, which
// gives the call a variable to initialise.
const bool markerRegistered = (ComponentRegistry::Register<GltfSampleMarker>("GltfSampleMarker"), true);

// Must stay above kSample: objects at namespace scope in one file are initialised in order of
// definition, and kSample is built from this one.
const std::filesystem::path kSourceDir = KORVAN_TEST_SOURCE_DIR;
const std::filesystem::path kSample = kSourceDir / "render" / "data" / "sample.glb";

// A file that cannot be opened gives an empty vector, not an error, which is why the damaged-file
// test checks the size before it cuts the bytes in half.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p)
{
    // Binary mode keeps the bytes exact on platforms that would otherwise translate line endings;
    // the writer test compares them one by one.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares with an absolute tolerance per component, which suits the small coordinates used here.
// A failure is reported but does not stop the test.
void ExpectNear(const glm::vec3& a, const glm::vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class GltfImporterTest : public enginetest::EngineFixture {
protected:
    // Also runs after a test that stopped at an ASSERT, so cached objects cannot reach the next
    // test. A TempFolder is local to the test body and already destroyed by now, so the content
    // root has to be pointed back at the lasting test content. The base fixture goes last.
    void TearDown() override
    {
        Templates::Clear();
        GltfImporter::ClearCache();
        Mesh::ClearCache();
        Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        enginetest::EngineFixture::TearDown();
    }

    // Uses EXPECT because ASSERT macros need a function returning void. A failed read therefore
    // still returns a null model, and callers must assert on it before use.
    std::shared_ptr<GltfImporter::Model> ReadSample()
    {
        std::string error;
        auto model = GltfImporter::Read(ReadFile(kSample), "Test/sample.glb", &error);
        EXPECT_TRUE(model) << error;
        return model;
    }
};

} // namespace

// The content scripts' writer still makes the committed file, byte for byte.
TEST_F(GltfImporterTest, WriterStillProducesTheSampleFile)
{
    enginetest::TempFolder tmp;
    const std::filesystem::path out = tmp.path() / "sample.glb";
    // The source folder is the one holding render/data, tests/engine, so two parents up is the
    // root that holds tools.
    const std::filesystem::path script = kSourceDir.parent_path().parent_path() / "tools" / "content" / "gltf_writer.py";
    // The single quotes keep a path with spaces as one argument in a POSIX shell.
    const std::string command = "python3 '" + script.string() + "' '" + out.string() + "'";
    // A missing python3 or a failing script gives a nonzero status, and the test stops before
    // comparing an output that may not exist.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile(out), ReadFile(kSample));
}

TEST_F(GltfImporterTest, MeshChannelsComeBackMirroredIntoTheEngineSpace)
{
    auto model = ReadSample();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 2u);
    const Mesh& quad = *model->meshes[0];
    EXPECT_EQ(quad.name, "Quad");
    // x is mirrored; the vertices of both primitives are shared.
    ASSERT_EQ(quad.vertexCount(), 4);
    ExpectNear(quad.vertices()[0], {1, 0, -1});
    ExpectNear(quad.vertices()[1], {-1, 0, -1});
    ExpectNear(quad.vertices()[3], {1, 0, 1});
    ASSERT_EQ(quad.subMeshCount(), 2);
    EXPECT_EQ(quad.GetTopology(0), MeshTopology::Triangles);
    // Two triangles share the edge from 0 to 2. A mirror reverses which side a triangle faces, so
    // this index order is only right together with the mirrored positions; the recomputed normals
    // below tie the two together.
    EXPECT_EQ(quad.GetIndices(0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(quad.GetTopology(1), MeshTopology::Lines);
    // A line list takes indices in pairs, so these are the segments 0-1 and 1-2. Each primitive
    // became its own sub-mesh with its own topology.
    EXPECT_EQ(quad.GetIndices(1), (std::vector<uint32_t>{0, 1, 1, 2}));
    ASSERT_EQ(quad.colors32().size(), 4u);
    EXPECT_EQ(quad.colors32()[0], (Color32{255, 0, 0, 255}));
    EXPECT_EQ(quad.colors32()[3], (Color32{255, 255, 255, 128}));
    ASSERT_EQ(quad.uv().size(), 4u);
    EXPECT_EQ(quad.uv()[2], glm::vec2(1, 1));
    ASSERT_EQ(quad.uv2().size(), 4u);
    EXPECT_EQ(quad.uv2()[1], glm::vec2(0.75f, 0.5f));
    ExpectNear(quad.bounds().center, {0, 0, 0});
    // Extents are half sizes: x runs from -1 to 1, which gives 1, and the flat quad has 0 in y.
    ExpectNear(quad.bounds().extents, {1, 0, 1});
    // The winding still faces the stored normals after the mirror.
    Mesh recomputed = quad;
    // Works on a copy, so quad keeps its stored normals for the comparison. Mirrored positions
    // with the wrong winding would give negated normals here.
    recomputed.RecalculateNormals();
    for (int i = 0; i < 4; ++i)
        ExpectNear(recomputed.normals()[static_cast<size_t>(i)], quad.normals()[static_cast<size_t>(i)]);

    const Mesh& strip = *model->meshes[1];
    ASSERT_EQ(strip.boneWeights().size(), 6u);
    // Vertex 2 is a blend, with half its weight in the first slot and joint 1 in the second, while
    // vertex 4 hangs wholly on its first joint.
    EXPECT_EQ(strip.boneWeights()[2].boneIndex1, 1);
    EXPECT_FLOAT_EQ(strip.boneWeights()[2].weight0, 0.5f);
    EXPECT_FLOAT_EQ(strip.boneWeights()[4].weight0, 1.0f);
    ASSERT_EQ(strip.bindposes().size(), 2u);
    // Column 3 of a glm matrix is its translation. This one moves points down by 1, the inverse of
    // a joint standing one unit up.
    ExpectNear(glm::vec3(strip.bindposes()[1][3]), {0, -1, 0});
    // No normals in the file: made from the triangles.
    EXPECT_EQ(strip.normals().size(), 6u);
}

TEST_F(GltfImporterTest, MaterialsTakeColourShaderExtrasAndTheEmbeddedPicture)
{
    auto model = ReadSample();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->materials.size(), 3u);
    const Material& painted = *model->materials[0];
    EXPECT_EQ(painted.name, "Painted");
    EXPECT_EQ(painted.shader(), "VertexLit");
    EXPECT_EQ(painted.renderQueue(), 2100);
    EXPECT_EQ(painted.color, (Color{1.0f, 0.5f, 0.25f, 1.0f}));
    // The pointer and then its validity are asserted first, since the size and pixel checks below
    // mean nothing without a decoded picture.
    ASSERT_TRUE(painted.mainTexture);
    ASSERT_TRUE(painted.mainTexture->valid()) << painted.mainTexture->error();
    EXPECT_EQ(painted.mainTexture->width(), 2);
    EXPECT_EQ(painted.mainTexture->filterMode, FilterMode::Point);
    // The picture's bottom row is black, red (rows are kept bottom-up).
    EXPECT_EQ(painted.mainTexture->GetPixel(1, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(painted.mainTexture->GetPixel(0, 1), (Color32{255, 255, 255, 255}));
    EXPECT_TRUE(model->materials[2]->doubleSided);
    EXPECT_EQ(model->materials[2]->shader(), "Lit");
    // One entry per sub-mesh, each an index into the model's materials: the quad's triangles use 0
    // and its lines use 1. The template test meets the same pair as the floor's shared materials.
    EXPECT_EQ(model->meshMaterials[0], (std::vector<int>{0, 1}));
}

TEST_F(GltfImporterTest, TemplateHasTheNodeTreeRenderersAndExtras)
{
    enginetest::TempFolder content;
    std::filesystem::create_directories(content.path() / "Test");
    std::filesystem::copy_file(kSample, content.path() / "Test" / "sample.glb");
    Resources::SetContentRoot(content.path());

    std::string error;
    GameObject* root = GltfImporter::LoadTemplate("Test/sample.glb", &error);
    ASSERT_TRUE(root) << error;
    // The same pointer is expected, not just an equal tree: loading a path again must not build a
    // second template.
    EXPECT_EQ(GltfImporter::LoadTemplate("Test/sample.glb"), root);
    EXPECT_EQ(Templates::Load("Test/sample.glb"), root) << "kept with the other templates";
    EXPECT_TRUE(root->isTemplate());
    EXPECT_EQ(root->name(), "Sample");
    EXPECT_TRUE(root->GetComponent<GltfSampleMarker>());
    // glTF's +90° about y is -90° about y once x is mirrored.
    const glm::quat expected = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
    // A quaternion and its negation are the same rotation, so the absolute dot product is compared
    // with 1. Left unmirrored, the +90° turn would give 0.5 - 0.5 = 0 and fail.
    EXPECT_NEAR(std::abs(glm::dot(root->transform()->localRotation(), expected)), 1.0f, 1e-5f);

    ASSERT_EQ(root->transform()->childCount(), 3u);
    GameObject* floor = root->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(floor->name(), "Floor");
    EXPECT_EQ(floor->layer(), 8);
    EXPECT_EQ(floor->tag(), "Ground");
    // The scale stays positive, so the mirror is not carried as a negative x scale on the object.
    ExpectNear(floor->transform()->localScale(), {2, 1, 2});
    ExpectNear(floor->transform()->localPosition(), {0, 0, 2});
    ASSERT_TRUE(floor->GetComponent<MeshFilter>());
    EXPECT_EQ(floor->GetComponent<MeshFilter>()->sharedMesh()->name, "Quad");
    auto* renderer = floor->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
    EXPECT_EQ(renderer->sharedMaterials()[1]->name, "Wire");

    // The skinned body's bones are the hip and knee objects; a copy bends
    // with its own bones.
    GameObject* body = root->transform()->GetChild(1)->gameObject();
    auto* skinned = body->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(skinned);
    Transform* hip = root->transform()->GetChild(2);
    // Order matters, because vertices refer to bones by index: the hip is 0 and its child, the
    // knee, is 1.
    ASSERT_EQ(skinned->bones().size(), 2u);
    EXPECT_EQ(skinned->bones()[0].Get(), hip);
    EXPECT_EQ(skinned->bones()[1].Get(), hip->GetChild(0));
    EXPECT_EQ(skinned->rootBone(), hip);

    GameObject* copy = Instantiate(root);
    ASSERT_TRUE(copy);
    auto* copied = copy->transform()->GetChild(1)->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(copied);
    // The path through the copy's own tree matters: a reference left as it was would still point
    // at the template's knee, and the copy would bend with the template. The mesh, in contrast, is
    // shared by both.
    EXPECT_EQ(copied->bones()[1].Get(), copy->transform()->GetChild(2)->GetChild(0));
    EXPECT_EQ(copied->sharedMesh(), skinned->sharedMesh());
}

TEST_F(GltfImporterTest, MeshLoaderFindsMeshesByFileAndName)
{
    enginetest::TempFolder content;
    std::filesystem::create_directories(content.path() / "Test");
    std::filesystem::copy_file(kSample, content.path() / "Test" / "sample.glb");
    Resources::SetContentRoot(content.path());
    // Comes before the first load by path. The template test does without it because it calls the
    // importer directly.
    GltfImporter::Install();

    // A path without a "#" part gives the file's first mesh; the part after "#" picks one by name.
    auto first = Mesh::Load("Test/sample.glb");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Quad");
    auto strip = Mesh::Load("Test/sample.glb#Strip");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->name, "Strip");
    EXPECT_EQ(strip->vertexCount(), 6);
    EXPECT_EQ(Mesh::Load("Test/sample.glb#Strip"), strip);

    auto async = Templates::LoadAsync("Test/sample.glb");
    EXPECT_FALSE(async.isDone()) << "read on the thread pool";
    // The result is expected after a single frame, and the check before this line shows it does
    // not appear until the main thread steps.
    Step();
    ASSERT_TRUE(async.isDone());
    ASSERT_TRUE(async.result());
    EXPECT_EQ(async.result()->name(), "Sample");
    EXPECT_FALSE(Templates::Load("Test/missing.glb"));

    // The file exists but the mesh name does not; the second case lacks the file itself. Each
    // gives null and its own message.
    EXPECT_FALSE(Mesh::Load("Test/sample.glb#Nothing"));
    EXPECT_TRUE(ErrorMentions("no mesh named \"Nothing\""));
    EXPECT_FALSE(Mesh::Load("Test/missing.glb"));
    EXPECT_TRUE(ErrorMentions("not found"));
}

// Background loads read glTF files, and the meshes and materials JSON
// templates name, on the thread pool: once the reads are done the files
// are no longer needed, and the main thread only builds.
TEST_F(GltfImporterTest, BackgroundLoadsReadFilesAndWhatTemplatesNameOnWorkers)
{
    enginetest::TempFolder content;
    std::filesystem::create_directories(content.path() / "Test");
    std::filesystem::copy_file(kSample, content.path() / "Test" / "sample.glb");
    // A second name for the same bytes. If Stand used sample.glb, its mesh would be read for the
    // other template anyway and prove nothing.
    std::filesystem::copy_file(kSample, content.path() / "Test" / "other.glb");
    // The temporary stream closes at the end of the statement, so the JSON is on disk before a
    // load starts.
    std::ofstream(content.path() / "Test" / "Red.json") << R"({"shader": "Unlit", "color": [1, 0, 0, 1]})";
    std::ofstream(content.path() / "Test" / "Stand.json") << R"({"name": "Stand", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Test/other.glb#Strip"}},
        {"type": "MeshRenderer", "fields": {"materials": ["Test/Red"]}}]})";
    Resources::SetContentRoot(content.path());
    GltfImporter::Install();

    AsyncResult<std::vector<GameObject*>> op = Templates::LoadAllAsync({"Test/sample.glb", "Test/Stand"});
    // Overlaps with the list above on the same file, to check that two pending loads end in one
    // template.
    AsyncResult<GameObject*> one = Templates::LoadAsync("Test/sample.glb");
    EXPECT_FALSE(op.isDone());
    EXPECT_FALSE(one.isDone());
    // Must come before the folder is removed, or the deletion would race with workers still
    // reading.
    ThreadPool::WaitIdle();
    // Read already: the files can go.
    std::filesystem::remove_all(content.path() / "Test");
    // Bounded, so a load that never finishes fails at the asserts below and does not hang the test
    // run.
    for (int i = 0; i < 10 && !(op.isDone() && one.isDone()); ++i)
        Step();
    ASSERT_TRUE(op.isDone());
    ASSERT_TRUE(one.isDone());
    // Results keep the order of the request: the sample at 0, Stand at 1.
    ASSERT_EQ(op.result().size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(op.result()[0]->name(), "Sample");
    EXPECT_EQ(op.result()[0]->transform()->childCount(), 3u);
    EXPECT_EQ(one.result(), op.result()[0]) << "one template per file";
    EXPECT_EQ(Templates::Load("Test/sample.glb"), op.result()[0]);
    GameObject* stand = op.result()[1];
    ASSERT_TRUE(stand->GetComponent<MeshFilter>()->sharedMesh());
    EXPECT_EQ(stand->GetComponent<MeshFilter>()->sharedMesh()->name, "Strip");
    ASSERT_EQ(stand->GetComponent<MeshRenderer>()->sharedMaterials().size(), 1u);
    EXPECT_EQ(stand->GetComponent<MeshRenderer>()->sharedMaterials()[0]->shader(), "Unlit");
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);

    // A scene loaded in the background reads what its objects draw with too.
    std::filesystem::create_directories(content.path() / "Test");
    // A third name, since meshes from the first two files may already be cached and would hide a
    // missing read.
    std::filesystem::copy_file(kSample, content.path() / "Test" / "third.glb");
    std::ofstream(content.path() / "Test" / "Yard.json") << R"({"objects": [{"name": "Post", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Test/third.glb#Quad"}}]}]})";
    SceneManager::RegisterScene(5, "Yard", {}, "Test/Yard");
    AsyncOperation load = SceneManager::LoadSceneAsync(5);
    Step(); // the load begins at the end of the frame
    // Has to follow the Step. Before it nothing is queued for the scene, so the wait could return
    // at once and the files would vanish unread.
    ThreadPool::WaitIdle();
    std::filesystem::remove_all(content.path() / "Test");
    for (int i = 0; i < 10 && SceneManager::ActiveScene().name() != "Yard"; ++i)
        Step();
    ASSERT_EQ(SceneManager::ActiveScene().name(), "Yard");
    GameObject* post = GameObject::Find("Post");
    ASSERT_TRUE(post) << ::testing::PrintToString(errors);
    ASSERT_TRUE(post->GetComponent<MeshFilter>()->sharedMesh()) << ::testing::PrintToString(errors);
    EXPECT_EQ(post->GetComponent<MeshFilter>()->sharedMesh()->name, "Quad");
}

// Damaged files are refused with a reason, never read past their data.
TEST_F(GltfImporterTest, DamagedFilesAreRefused)
{
    std::vector<uint8_t> bytes = ReadFile(kSample);
    ASSERT_GT(bytes.size(), 100u);
    std::string error;

    // The GLB header still declares the full length, which half the bytes cannot satisfy.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    EXPECT_FALSE(GltfImporter::Read(cut, "cut.glb", &error));
    EXPECT_NE(error.find("cut.glb"), std::string::npos);

    EXPECT_FALSE(GltfImporter::Read({'n', 'o', 'p', 'e'}, "text.gltf", &error));

    // An accessor whose count reaches past its buffer view.
    const std::string doc = R"({"asset":{"version":"2.0"},
        "buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
        "bufferViews":[{"buffer":0,"byteLength":12}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[0,0,0]}],
        "meshes":[{"name":"M","primitives":[{"attributes":{"POSITION":0}}]}]})";
    // The buffer and its view agree on 12 bytes, but four VEC3 values of 4-byte floats need 4 × 12
    // = 48. The message is checked too, so a refusal for some other reason does not pass.
    EXPECT_FALSE(GltfImporter::Read(std::vector<uint8_t>(doc.begin(), doc.end()), "long.gltf", &error));
    EXPECT_NE(error.find("reaches past"), std::string::npos) << error;

    // A vertex bound to a joint its skin does not have (joint 1 of a one-joint skin).
    {
        std::vector<uint8_t> bad = bytes;
        const std::string text(bad.begin(), bad.end());
        // The edit below overwrites the last three characters: the comma becomes the bracket, then
        // the 1 and the old bracket become spaces. The length is unchanged, so the GLB chunk sizes
        // still hold and the joint count is the one thing wrong.
        const std::string skin = "\"joints\":[0,1]";
        const size_t at = text.find(skin);
        ASSERT_NE(at, std::string::npos);
        // Same length: the skin keeps one joint, "[0]  ".
        bad[at + skin.size() - 3] = ']';
        bad[at + skin.size() - 2] = ' ';
        bad[at + skin.size() - 1] = ' ';
        EXPECT_FALSE(GltfImporter::Read(bad, "joints.glb", &error));
        EXPECT_NE(error.find("joint"), std::string::npos) << error;
    }

    // Outside files are never opened.
    const std::string outside = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":12,"uri":"../../secret.bin"}]})";
    // The data: uri earlier got as far as its accessor check; a path as uri makes the whole read
    // fail.
    EXPECT_FALSE(GltfImporter::Read(std::vector<uint8_t>(outside.begin(), outside.end()), "outside.gltf", &error));
}
