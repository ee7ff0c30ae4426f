/*
 * Checks how a LOD group picks a level from the share of the screen height its object fills,
 * weighted by the quality bias, and switches the levels' renderers to match. The fixture builds a
 * camera and a prop with three levels; tests move the object or change settings, call Apply, then
 * read the current level and the renderers' enabled flags. A new position or setting shows no
 * effect here until Apply runs. Quality settings are shared static state and are reset after each
 * test.
 */
#include "engine/EngineTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"

using namespace engine;

namespace {

// Keeps renderers in the same order as the group's levels, so index i means level i in both. The
// pointers are not owned here; the fixture never frees them.
class LODGroupTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        enginetest::EngineFixture::SetUp();
        GameObject* eye = GameObject::Create("Eye");
        camera = eye->AddComponent<Camera>();
        // Half of this is the 30° whose tangent appears in the expected heights.
        camera->fieldOfView = 60.0f;
        GameObject* prop = GameObject::Create("Prop");
        group = prop->AddComponent<LODGroup>();
        group->size = 10.0f;
        std::vector<LOD> lods;
        // The levels a 10-unit prop gets from the prop filter: full detail
        // above 11 % of the screen height, level 1 down to 2.2 %, then level 2.
        for (float limit : {0.11f, 0.022f, 0.0f}) {
            GameObject* child = GameObject::Create("Level", prop->transform());
            renderers.push_back(child->AddComponent<MeshRenderer>());
            lods.push_back(LOD{limit, {Ref<RendererComponent>(renderers.back())}});
        }
        group->SetLODs(std::move(lods));
    }
    void TearDown() override
    {
        QualitySettings::Reset();
        enginetest::EngineFixture::TearDown();
    }

    // Which levels' renderers are on.
    std::vector<bool> Shown() const
    {
        std::vector<bool> out;
        for (auto* r : renderers)
            out.push_back(r->enabled());
        return out;
    }

    Camera* camera = nullptr;
    LODGroup* group = nullptr;
    std::vector<MeshRenderer*> renderers;
};

} // namespace

TEST_F(LODGroupTest, QualityBiasTableChoosesTheLevel)
{
    // At 60 units a 10-unit object is 14.4 % of the screen height (60° view).
    group->transform()->SetPosition({0, 0, 60});
    // The view is 2 × 60 × tan 30° ≈ 69.3 units tall at that distance, and 10 / 69.3 ≈ 0.144.
    EXPECT_NEAR(group->RelativeHeight(*camera), 10.0f / (2.0f * 60.0f * std::tan(glm::radians(30.0f))), 1e-5f);
    struct Row {
        float bias;
        int level;
    };
    // The quality table's biases, very low to very high.
    for (const Row& row : {Row{0.4f, 1}, Row{0.6f, 1}, Row{0.8f, 0}, Row{0.9f, 0}, Row{1.0f, 0}}) {
        // The results fit the height multiplied by the bias: 0.144 × 0.6 ≈ 0.087 falls below the
        // 0.11 limit and gives level 1, while 0.144 × 0.8 ≈ 0.115 stays above it and gives level
        // 0.
        QualitySettings::SetLodBias(row.bias);
        group->Apply(*camera);
        EXPECT_EQ(group->currentLOD(), row.level) << "bias " << row.bias;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Shown()[static_cast<size_t>(i)], i == row.level) << "bias " << row.bias << " level " << i;
    }

    // Far away the last level shows down to any size.
    QualitySettings::SetLodBias(1.0f);
    // The height is now about 10 / 5774 ≈ 0.0017, under the first two limits but above the last
    // one, 0.
    group->transform()->SetPosition({0, 0, 5000});
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), 2);
    // With a last limit above zero the object is culled.
    std::vector<LOD> lods = group->GetLODs();
    // Changes a local copy of the levels, so SetLODs has to hand it back. The 0.0017 is now below
    // the last limit too, and -1 stands for no level.
    lods[2].screenRelativeTransitionHeight = 0.01f;
    group->SetLODs(lods);
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), -1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(LODGroupTest, ForcedAndMaximumLevelsAndDisabling)
{
    group->transform()->SetPosition({0, 0, 10});
    // At 10 units the prop fills about 0.87 of the height, which would choose level 0, so a result
    // of 2 can only come from forcing. Passing -1 returns to the automatic choice.
    group->ForceLOD(2);
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), 2);
    group->ForceLOD(-1);
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), 0);

    QualitySettings::SetMaximumLODLevel(1);
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), 1) << "level 0 is not allowed";

    camera->orthographic = true;
    camera->orthographicSize = 100.0f; // 10 units of a 200-unit screen: 5 %
    // Lifts the restriction first, so that level 1 below comes from the size: 10 / 200 = 0.05 lies
    // between 0.022 and 0.11.
    QualitySettings::SetMaximumLODLevel(0);
    group->Apply(*camera);
    EXPECT_EQ(group->currentLOD(), 1);

    // The group switched off shows every level as authored.
    group->SetEnabled(false);
    // No Apply is needed: disabling the group turns its renderers back on by itself.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true}));
}

TEST_F(LODGroupTest, TemplatesNameTheLevelsRenderersAndCopiesKeepTheirOwn)
{
    std::string error;
    GameObject* t = Templates::FromJson(nlohmann::ordered_json::parse(R"({
        "name": "Rock",
        "components": [{"type": "LODGroup", "fields": {"size": 4, "lods": [
            {"screenRelativeTransitionHeight": 0.5, "renderers": ["Rock"]},
            {"screenRelativeTransitionHeight": 0.1, "renderers": ["Rock_LOD1"]}]}}],
        "children": [
          {"name": "Rock", "components": [{"type": "MeshRenderer"}]},
          {"name": "Rock_LOD1", "components": [{"type": "MeshRenderer"}]}]})"),
                                        "test", &error);
    ASSERT_TRUE(t) << error;
    GameObject* copy = Instantiate(t);
    auto* lod = copy->GetComponent<LODGroup>();
    ASSERT_TRUE(lod);
    ASSERT_EQ(lod->lodCount(), 2);
    EXPECT_FLOAT_EQ(lod->size, 4.0f);
    auto* low = copy->transform()->GetChild(1)->GetComponent<MeshRenderer>();
    // A reference copied unchanged would point at the template's renderer, and Apply would switch
    // that one.
    EXPECT_EQ(lod->GetLODs()[1].renderers[0].Get(), low) << "the copy's own renderer";
    copy->transform()->SetPosition({0, 0, 20}); // 4 / (2 × 20 × tan 30°) ≈ 0.17
    lod->Apply(*camera);
    // 0.17 lies between the limits 0.5 and 0.1, hence the second level.
    EXPECT_EQ(lod->currentLOD(), 1);
    EXPECT_TRUE(low->enabled());
    // The root is also called Rock but has no renderer. This one going off shows that the name in
    // the level led to the child.
    EXPECT_FALSE(copy->transform()->GetChild(0)->GetComponent<MeshRenderer>()->enabled());
}
