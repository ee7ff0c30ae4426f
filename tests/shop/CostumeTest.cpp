/*
 * Dresses the rider body in costumes chosen by index and checks what reaches its renderers: part
 * meshes bound to the body's own bones, faces exchanged in place, and the worn parts baked into
 * one mesh. Body() loads the model and adds the costume component, which needs the content root
 * and importer that UseShippedContent() sets in each fixture. The last test draws the rider on a
 * deck off-screen and compares pixels between two costumes.
 */
#include <gtest/gtest.h>

#include "core/Global.h"
#include "engine/io/Resources.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Templates.h"
#include "shop/CharacterDataSet.h"
#include "shop/Costume.h"
#include "shop/CostumeDataSet.h"

namespace {

using korvan::Costume;

// Both constants are positions in the shipped costume set, so reordering that set changes what
// these tests wear.
constexpr int32_t ASTRONAUT = 4; // "m.astronaut", crash effect LowGravity (1)
constexpr int32_t HOODIE = 1;

// A free function because two fixtures with different bases share it. The root is set before the
// sets are dropped, so that their next load reads from it.
void UseShippedContent()
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    korvan::Global::ResetCachesForTesting();
    korvan::CostumeDataSet::ResetInstance<korvan::CostumeDataSet>();
    korvan::CharacterDataSet::ResetInstance();
    engine::GltfImporter::Install();
}

// The shipped rider body, dressed by a costume component.
Costume* Body(const glm::vec3& at = glm::vec3(0.0f))
{
    engine::GameObject* body = Costume::LoadModel("Korvan/Riders/Body");
    if (!body) {
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded here and the callers stop on the null pointer.
        ADD_FAILURE() << "no rider body model";
        return nullptr;
    }
    body->transform()->SetPosition(at);
    return body->AddComponent<Costume>();
}

class CostumeTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        UseShippedContent();
    }
};

TEST_F(CostumeTest, PartsAreRebuiltOnTheBodysOwnBones)
{
    Costume* costume = Body();
    ASSERT_NE(costume, nullptr);
    // Setup() is called by itself here to look at bones and renderers before anything is worn. The
    // other tests go straight to SetCostume().
    costume->Setup();
    ASSERT_TRUE(costume->bones.has_value());
    EXPECT_EQ(costume->bones->size(), Costume::boneNames.size());
    for (int p = 0; p < Costume::PART_COUNT; ++p)
        ASSERT_NE(costume->partRenderers[static_cast<size_t>(p)], nullptr) << p;
    EXPECT_EQ(costume->partRenderers[4], nullptr); // no bake slot on this body

    const korvan::Costume::Data* astronaut = korvan::CostumeDataSet::instance()->GetData(ASTRONAUT);
    ASSERT_NE(astronaut, nullptr);
    costume->SetCostume(ASTRONAUT, Costume::All);
    for (int p = 0; p < Costume::PART_COUNT; ++p) {
        engine::SkinnedMeshRenderer* part = costume->partRenderers[static_cast<size_t>(p)];
        ASSERT_TRUE(part->sharedMesh()) << p;
        // An empty bone list would let the loop below pass without checking anything.
        ASSERT_FALSE(part->bones().empty());
        for (const auto& bone : part->bones()) {
            ASSERT_TRUE(bone);
            // The costume is loaded as a model of its own. A part still bound to bones outside
            // this body would not follow the rider, and would lose them once the source instance
            // is destroyed.
            EXPECT_TRUE(bone->IsChildOf(costume->transform())) << bone->gameObject()->name();
        }
    }
    EXPECT_EQ(costume->selection, (std::array<int32_t, 4>{ASTRONAUT, ASTRONAUT, ASTRONAUT, ASTRONAUT}));
    EXPECT_EQ(costume->GetCrashEffect(), astronaut->crashEffect);
    EXPECT_EQ(costume->GetCrashEffect(), 1);
    // A mixed costume grants no crash effect.
    costume->SetCostume(HOODIE, Costume::Head);
    // The selection is now {1, 4, 4, 4}. One differing part is enough to lose the effect, even
    // though the other three still belong to the astronaut.
    EXPECT_EQ(costume->selection[0], HOODIE);
    EXPECT_EQ(costume->GetCrashEffect(), Costume::NO_CRASH_EFFECT);
    // The source instances are gone after the frame; the parts stay.
    Step(2);
    EXPECT_TRUE(costume->partRenderers[1]->sharedMesh());
    // An index outside the set changes nothing.
    costume->SetCostume(999, Costume::Torso);
    // The index is rejected, not clamped: the torso keeps 4 and does not fall to the last costume
    // of the set.
    EXPECT_EQ(costume->selection[1], ASTRONAUT);
}

// Each character has its own faces: the body's face objects stay (the head
// switches them by mood) and wear the character's meshes.
TEST_F(CostumeTest, EachCharacterWearsItsOwnFacesOnTheBodysFaceObjects)
{
    Costume* costume = Body();
    ASSERT_NE(costume, nullptr);
    // Searches from the body on each call, so it reports the mesh worn at that moment. A missing
    // head, face or filter gives null, which fails the comparison instead of crashing the test.
    auto faceMesh = [&](const char* name) -> std::shared_ptr<engine::Mesh> {
        engine::Transform* head = costume->transform()->Find("MiddleSpine/Head");
        engine::Transform* face = head ? head->Find(name) : nullptr;
        auto* filter = face ? face->gameObject()->GetComponent<engine::MeshFilter>() : nullptr;
        return filter ? filter->sharedMesh() : nullptr;
    };
    ASSERT_NE(faceMesh("Face_Happy"), nullptr) << "the body has its own faces";
    // Kept to compare at the end: SetFace() may change the mesh on this object but must not
    // replace the object, or whoever holds it would switch a dead face.
    engine::Transform* happy = costume->transform()->Find("MiddleSpine/Head/Face_Happy");
    costume->SetFace(korvan::CharacterDataSet::Zuda);
    // The part after # picks one mesh inside the model file. The comparison is between pointers,
    // so it relies on Load() giving the same mesh object for the same path each time.
    EXPECT_EQ(faceMesh("Face_Happy"), engine::Mesh::Load("Korvan/Riders/Zuda/Face.glb#Face_Happy"));
    costume->SetFace(korvan::CharacterDataSet::Minty);
    for (const char* face : {"Face_Happy", "Face_Shock", "Face_Wince"})
        EXPECT_EQ(faceMesh(face), engine::Mesh::Load(std::string("Korvan/Riders/Minty/Face.glb#") + face)) << face;
    // If both characters' paths led to one mesh, the checks above would pass without proving that
    // the faces differ.
    EXPECT_NE(engine::Mesh::Load("Korvan/Riders/Zuda/Face.glb#Face_Happy"),
              engine::Mesh::Load("Korvan/Riders/Minty/Face.glb#Face_Happy"));
    // The same objects as before.
    EXPECT_EQ(costume->transform()->Find("MiddleSpine/Head/Face_Happy"), happy);
}

TEST_F(CostumeTest, BakeMergesTheWornPartsIntoOneMeshOnTheirOwnBones)
{
    // Without a bake renderer nothing changes.
    Costume* plain = Body();
    ASSERT_NE(plain, nullptr);
    plain->SetCostume(HOODIE, Costume::All);
    EXPECT_FALSE(plain->Bake());
    // A refused bake must leave the part renderers on, since nothing else would draw the rider.
    EXPECT_TRUE(plain->partRenderers[0]->enabled());

    Costume* costume = Body({2.0f, 0.0f, 0.0f});
    ASSERT_NE(costume, nullptr);
    // The node is added before SetCostume(), so that the costume finds it when it collects its
    // renderers. The assertion after that call confirms it landed in slot 4, behind the worn
    // parts.
    engine::GameObject* bakeNode = engine::GameObject::Create("MESH_Bake");
    bakeNode->transform()->SetParent(costume->transform(), false);
    auto* bakeRenderer = bakeNode->AddComponent<engine::SkinnedMeshRenderer>();
    // It starts switched off so that finding it enabled later shows that Bake() turned it on.
    bakeRenderer->SetEnabled(false);
    costume->SetCostume(ASTRONAUT, Costume::All);
    ASSERT_EQ(costume->partRenderers[4], bakeRenderer);
    size_t vertices = 0;
    std::vector<engine::Transform*> boneOfVertex; // each part vertex's bone, in part order
    for (int p = 0; p < Costume::PART_COUNT; ++p) {
        engine::SkinnedMeshRenderer* part = costume->partRenderers[static_cast<size_t>(p)];
        vertices += static_cast<size_t>(part->sharedMesh()->vertexCount());
        // A bone index only has meaning within its own part's bone list: index 3 may be one bone
        // in the head part and another in the legs. Storing the transform itself gives something
        // that can be compared after the merge.
        for (const engine::BoneWeight& w : part->sharedMesh()->boneWeights())
            boneOfVertex.push_back(part->bones()[static_cast<size_t>(w.boneIndex0)].Get());
    }

    ASSERT_TRUE(costume->Bake());
    const auto& mesh = bakeRenderer->sharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name, "CostumeBake");
    EXPECT_TRUE(bakeRenderer->enabled());
    // The parts must go dark when the bake is shown, or the rider would be drawn twice in the same
    // place.
    for (int p = 0; p < Costume::PART_COUNT; ++p)
        EXPECT_FALSE(costume->partRenderers[static_cast<size_t>(p)]->enabled()) << p;
    // The merge neither drops nor welds vertices: parts of 100, 200, 150 and 50 vertices would
    // give exactly 500.
    ASSERT_EQ(static_cast<size_t>(mesh->vertexCount()), vertices);
    EXPECT_EQ(mesh->colors().size(), vertices);
    EXPECT_EQ(mesh->normals().size(), vertices);
    // Every merged vertex still follows the bone it followed in its part.
    ASSERT_EQ(mesh->boneWeights().size(), vertices);
    // Bones and bind poses are matched by index, so the merged lists have to be equally long.
    EXPECT_EQ(bakeRenderer->bones().size(), mesh->bindposes().size());
    // Comparing vertex by vertex relies on the bake appending the parts in slot order and keeping
    // each part's own vertex order.
    for (size_t v = 0; v < vertices; ++v) {
        const auto index = static_cast<size_t>(mesh->boneWeights()[v].boneIndex0);
        // Checked with ASSERT because the next line uses the index to subscript the bone list.
        ASSERT_LT(index, bakeRenderer->bones().size());
        ASSERT_EQ(bakeRenderer->bones()[index].Get(), boneOfVertex[v]) << v;
        ASSERT_TRUE(boneOfVertex[v]->IsChildOf(costume->transform()));
    }
    EXPECT_FALSE(bakeRenderer->sharedMaterials().empty());
}

// The dressed rider on a deck, drawn off-screen and checked by pixels.
class DressedRiderRenderTest : public enginetest::GlFixture {
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        // A skip in the base SetUp() only returns from that function, so this one has to check for
        // it before going on.
        if (IsSkipped())
            return;
        UseShippedContent();
    }
};

// Compares channel by channel and leaves alpha out. With a tolerance of 10, a red of 10 still
// counts as near black and a red of 11 does not.
bool Near(const engine::Color32& a, const engine::Color32& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(DressedRiderRenderTest, DressedRiderOnTheBoardShowsItsCostume)
{
    AddCamera({0.0f, 1.0f, 3.2f}, {0.0f, 0.9f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(50.0f, 180.0f, 0.0f))));
    sun->AddComponent<engine::Light>()->type = engine::Light::Type::Directional;
    // Lifted by 0.12 so that the feet stand above the deck, which stays at the origin.
    Costume* costume = Body({0.0f, 0.12f, 0.0f});
    ASSERT_NE(costume, nullptr);
    // The body faces the camera.
    costume->transform()->SetRotation(glm::angleAxis(0.0f, glm::vec3(0, 1, 0)));
    engine::GameObject* deck = Costume::LoadModel("Korvan/Boards/Decks/Classic");
    ASSERT_NE(deck, nullptr);
    // The quarter turn lays the deck's z axis, along which the trucks sit, across the picture, so
    // the deck reaches out beside the feet where the search below looks for it.
    deck->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));

    costume->SetCostume(ASTRONAUT, Costume::All);
    auto first = Frame();
    ASSERT_TRUE(first);
    const int cx = kWidth / 2;
    // Taken close to a corner, away from both rider and deck, as the reference for the pixel
    // checks below.
    const engine::Color32 background = first->GetPixel(2, kHeight - 3);
    EXPECT_TRUE(Near(background, {0, 0, 0, 255}, 2));
    // The torso at the middle of the picture, the deck below the feet.
    const engine::Color32 torso = first->GetPixel(cx, kHeight / 2 + 12);
    EXPECT_FALSE(Near(torso, background, 10));
    int deckRow = -1;
    // Beside the legs only the deck is in the picture.
    for (int y = 0; y < kHeight / 2; ++y)
        if (!Near(first->GetPixel(cx + 12, y), background, 10)) {
            // Rows count upwards from the bottom of the picture, so the first row that differs
            // from the background is the deck's lowest visible one in this column. If none
            // differs, deckRow stays -1.
            deckRow = y;
            break;
        }
    EXPECT_GE(deckRow, 0) << "no deck beside the feet";
    // Another costume changes the torso's colour, not the background.
    costume->SetCostume(HOODIE, Costume::All);
    auto second = Frame();
    ASSERT_TRUE(second);
    // The same pixel is read in both frames and nothing but the costume changed between them, so a
    // difference here comes from the new clothes.
    EXPECT_FALSE(Near(second->GetPixel(cx, kHeight / 2 + 12), torso, 6));
    EXPECT_TRUE(Near(second->GetPixel(2, kHeight - 3), background, 2));
}

} // namespace
