/*
 * Tests the colour filters and the mesh baking built on them. A small grammar maps a mesh name to
 * a list of filters, which shift vertex colours in HSV and may add snow on upward faces; baking
 * then merges mesh instances, applying filters, tint, light and UV offsets on the way. Grammar and
 * filters are static state, so each test installs its own set and the fixture resets it
 * afterwards. The expected values are worked out by hand from the inputs, so changing an input
 * means redoing the sum.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "course/CourseTestSupport.h"
#include "course/LightBakeParams.h"
#include "course/VertexFilter.h"
#include "engine/io/Resources.h"
#include "engine/render/Mesh.h"

namespace korvan {
namespace {

using engine::Color;

// A filter that matches everything and shifts the hue.
VertexFilterSettings HueShift(float add)
{
    VertexFilterSettings f;
    // The windows span the full range from 0 to 1, so hue, saturation and value all pass.
    f.hueMin = 0;
    f.hueMax = 1;
    f.satMin = 0;
    f.satMax = 1;
    f.valMin = 0;
    f.valMax = 1;
    f.hueAdd = add;
    return f;
}

// Gives each test a private rule set and clears it afterwards, so that later tests load the
// shipped filters again.
class VertexFilterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        VertexFilter::Reset();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    }

    // Replaces grammar and filters together. A rule name stands at the start of a line, and its
    // filters follow on a line indented by a tab.
    void Use(std::string_view grammar, std::map<std::string, VertexFilterSettings, std::less<>> filters)
    {
        VertexFilter::SetForTesting(testing::ParseGrammar(grammar), std::move(filters));
    }

    static float Hue(const Color& c)
    {
        float h, s, v;
        Color::RGBToHSV(c, h, s, v);
        return h;
    }
};

TEST_F(VertexFilterTest, MeshNameChoosesItsRuleOrDefault)
{
    Use("Default\n\tA\n\nTree_Leaves\n\tB\n", {{"A", HueShift(0.1f)}, {"B", HueShift(0.3f)}});
    // Saturation and value are kept at 0.5 because a grey or black colour has no hue to measure.
    const Color red = Color::HSVToRGB(0.2f, 0.5f, 0.5f);
    std::vector<Color> c{red};
    VertexFilter::ApplyColorFilters("Tree_Leaves", 0, c, nullptr);
    // Its own rule selects B: 0.2 + 0.3 = 0.5. The unknown name below falls to Default and A: 0.2
    // + 0.1 = 0.3.
    EXPECT_NEAR(Hue(c[0]), 0.5f, 1e-4f);
    c = {red};
    VertexFilter::ApplyColorFilters("Unknown_Mesh", 0, c, nullptr);
    EXPECT_NEAR(Hue(c[0]), 0.3f, 1e-4f);
}

TEST_F(VertexFilterTest, FirstMatchStopsUnlessMarkedKeepGoing)
{
    // From hue 0.2, A alone gives 0.3, and A followed by B gives 0.2 + 0.1 + 0.5 = 0.8.
    const Color start = Color::HSVToRGB(0.2f, 0.5f, 0.5f);
    struct Case {
        const char* grammar;
        float hue;
    } cases[] = {
        {"Default\n\tA B\n", 0.3f},      // A matches and stops
        {"Default\n\t+A B\n", 0.8f},     // A then B on A's result
        {"Default\n\t+Nope A B\n", 0.8f}, // the mark passes to the next filter found
        {"Default\n\tSnow\n", 0.2f},     // only snow: empty list, nothing changes
    };
    for (const auto& c : cases) {
        Use(c.grammar, {{"A", HueShift(0.1f)}, {"B", HueShift(0.5f)}});
        std::vector<Color> colors{start};
        const std::vector<glm::vec3> up{{0, 1, 0}};
        VertexFilter::ApplyColorFilters("X", 0, colors, &up);
        EXPECT_NEAR(Hue(colors[0]), c.hue, 1e-4f) << c.grammar;
    }
}

TEST_F(VertexFilterTest, UnmatchedColourLeavesWithAlphaOneAndHueWraps)
{
    VertexFilterSettings narrow; // the default windows
    Use("Default\n\tN W\n", {{"N", narrow}, {"W", HueShift(0.1f)}});
    // The alpha of 0.3 is there to be lost: colours leave the filters with alpha 1 even when no
    // window matched.
    std::vector<Color> grey{{0.5f, 0.5f, 0.5f, 0.3f}};
    Use("Default\n\tN\n", {{"N", narrow}});
    VertexFilter::ApplyColorFilters("X", 0, grey, nullptr);
    EXPECT_NEAR(grey[0].r, 0.5f, 1e-6f);
    EXPECT_NEAR(grey[0].b, 0.5f, 1e-6f);
    EXPECT_EQ(grey[0].a, 1.0f);
    float h = 0.95f, s = 1, v = 1;
    HueShift(0.1f).ApplyHSV(h, s, v);
    // 0.95 + 0.1 = 1.05, which wraps round to 0.05.
    EXPECT_NEAR(h, 0.05f, 1e-5f);
}

TEST_F(VertexFilterTest, SnowWhitensUpwardFacesOnly)
{
    // A shifts the hue by nothing. It is needed all the same, because a rule with Snow as its only
    // entry changes no colour.
    Use("Default\n\t+A Snow\n", {{"A", HueShift(0.0f)}});
    const Color c{0.4f, 0.6f, 0.2f, 1};
    std::vector<Color> colors{c, c, c};
    // The y values are 0.6, 0.5 and -1: above the limit of 0.5, exactly on it, and facing down.
    const std::vector<glm::vec3> normals{{0, 0.6f, 0.8f}, {0, 0.5f, 0.866f}, {0, -1, 0}};
    VertexFilter::ApplyColorFilters("X", 0, colors, &normals);
    // Brightness is averaged in linear space and converted back to gamma before the factor 1.5.
    // Red and green take that value e, while blue takes 0.8 * e + 0.2, so darker snow looks bluer
    // and full white stays white.
    const Color lin = c.linear();
    const float mean = (lin.r + lin.g + lin.b) / 3.0f;
    const float e = 1.5f * Color(mean, mean, mean).gamma().r;
    EXPECT_NEAR(colors[0].r, e, 1e-4f);
    EXPECT_NEAR(colors[0].g, e, 1e-4f);
    EXPECT_NEAR(colors[0].b, 0.8f * e + 0.2f, 1e-4f);
    EXPECT_NEAR(colors[1].g, 0.6f, 1e-4f); // y exactly 0.5 is not whitened
    EXPECT_NEAR(colors[2].r, 0.4f, 1e-4f);
    // Without normals snow is off.
    std::vector<Color> noNormals{c};
    VertexFilter::ApplyColorFilters("X", 0, noNormals, nullptr);
    EXPECT_NEAR(noNormals[0].g, 0.6f, 1e-4f);
}

TEST_F(VertexFilterTest, ShippedFiltersFollowTheThemeStates)
{
    // Dropping the test rules and setting the content root makes the next access load the shipped
    // filters.
    VertexFilter::Reset();
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    EXPECT_TRUE(VertexFilter::filters().count("GrassToSnow"));
    EXPECT_TRUE(VertexFilter::filters().count("NightBlue"));
    const std::string snowy[] = {"snow", "taxis"};
    const int32_t flags = VertexFilter::GetFlags(snowy);
    // Tells the caller that normals have to be passed along; without them the snow step is
    // skipped.
    EXPECT_TRUE(VertexFilter::FilterNeedsNormals(flags));
    // Grass on a flat snowy ground becomes a bright blue-white.
    std::vector<Color> grass{{0.25f, 0.55f, 0.2f, 1}};
    const std::vector<glm::vec3> up{{0, 1, 0}};
    VertexFilter::ApplyColorFilters("Grass", flags, grass, &up);
    EXPECT_GT(grass[0].r, 0.7f);
    EXPECT_NEAR(grass[0].g, grass[0].r, 1e-5f);
    EXPECT_NEAR(grass[0].b, 0.8f * grass[0].r + 0.2f, 1e-5f);
    // Asphalt with no state keeps its colour.
    std::vector<Color> asphalt{{0.2f, 0.2f, 0.22f, 1}};
    // The normals point up here as well, so it is the missing state flag that keeps the snow away.
    VertexFilter::ApplyColorFilters("Street_Asphalt", 0, asphalt, &up);
    EXPECT_NEAR(asphalt[0].b, 0.22f, 1e-4f);
}

std::shared_ptr<engine::Mesh> Quad(const std::string& name, Color color)
{
    auto mesh = std::make_shared<engine::Mesh>(name);
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    mesh->SetNormals(std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
    // The first UV is 0.5, 0.5 and not a corner at zero, so that a texture scale shows in the
    // baked result.
    mesh->SetUVs({{0.5f, 0.5f}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetColors(std::vector<Color>(4, color));
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    return mesh;
}

TEST_F(VertexFilterTest, BakeMergesTintsLightsAndOffsetsUVs)
{
    // None is not among the filters, so the rule resolves to an empty list and the colours reach
    // the next steps unchanged.
    Use("Default\n\tNone\n", {});
    VertexBakeConfig::BakeSource plain{.material = "A", .light = false};
    VertexBakeConfig::BakeSource tinted{.material = "B",
                                        .color = {0.5f, 1, 1, 1},
                                        .textureScale = {2, 2},
                                        .textureOffset = {0.1f, 0},
                                        .light = true,
                                        .tint = true,
                                        .offsetUVs = true};
    const VertexBakeConfig::BakeSource sources[] = {plain, tinted};
    auto quad = Quad("Q", Color::White());
    // The last field is an index into sources: the first quad takes the plain source, the second
    // the tinted one.
    const CombineInstance instances[] = {
        {quad, glm::mat4(1.0f), 0},
        {quad, glm::translate(glm::mat4(1.0f), {0, 0, 5}), 1},
    };
    LightBakeParams light;
    light.Set({0, 1, 0}, Color(0.5f, 0.5f, 0.5f, 1));
    const auto info = VertexFilter::BakeMesh(instances, sources, VertexChannels::Colors | VertexChannels::UVs, 0, &light);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->positions.size(), 8u);
    EXPECT_EQ(info->positions[4], glm::vec3(0, 0, 5));
    // The second quad repeats the six indices with 4 added, the number of vertices before it.
    EXPECT_EQ(info->indicies, (std::vector<int32_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
    EXPECT_FALSE(info->normals);
    EXPECT_EQ((*info->colors)[0], (engine::Color32{255, 255, 255, 255}));
    // Tint 0.5 red, then lit by 0.5 (black ambient): 0.25 and 0.5.
    EXPECT_EQ((*info->colors)[4].r, static_cast<uint8_t>(0.25f * 255.0f));
    EXPECT_EQ((*info->colors)[4].g, static_cast<uint8_t>(0.5f * 255.0f));
    // Scale comes before offset: 0.5 * 2 + 0.1 = 1.1. The other order would give 1.2.
    EXPECT_NEAR((*info->uvs)[4].x, 1.1f, 1e-6f);
    EXPECT_NEAR((*info->uvs)[4].y, 1.0f, 1e-6f);
    EXPECT_EQ((*info->uvs)[0], glm::vec2(0.5f, 0.5f));
}

TEST_F(VertexFilterTest, MirroredInstanceKeepsItsFacing)
{
    Use("Default\n\tNone\n", {});
    auto quad = Quad("Q", Color::White());
    const VertexBakeConfig::BakeSource sources[] = {{.material = "A"}};
    // A scale of -1 on one axis mirrors the mesh, which turns each triangle over unless two of its
    // indices are swapped.
    const CombineInstance mirrored[] = {{quad, glm::scale(glm::mat4(1.0f), {-1, 1, 1}), 0}};
    const auto info = VertexFilter::BakeMesh(mirrored, sources, VertexChannels::Normals, 0, nullptr);
    ASSERT_TRUE(info);
    // Face normal from the winding still points up.
    const auto& p = info->positions;
    const auto& i = info->indicies;
    const glm::vec3 n = glm::cross(p[static_cast<size_t>(i[1])] - p[static_cast<size_t>(i[0])],
                                   p[static_cast<size_t>(i[2])] - p[static_cast<size_t>(i[0])]);
    const auto& q = quad->vertices();
    const glm::vec3 original = glm::cross(q[2] - q[0], q[1] - q[0]);
    // Only the sign matters: both normals have to point to the same side of the ground plane.
    EXPECT_GT(n.y * original.y, 0.0f);
    EXPECT_EQ(i[1], 1); // 0, 2, 1 became 0, 1, 2
}

TEST_F(VertexFilterTest, BakeVertexLimit)
{
    Use("Default\n\tNone\n", {});
    auto big = std::make_shared<engine::Mesh>("Big");
    big->SetVertices(std::vector<glm::vec3>(32500, glm::vec3(0)));
    auto one = std::make_shared<engine::Mesh>("One");
    one->SetVertices({glm::vec3(0)});
    const VertexBakeConfig::BakeSource sources[] = {{.material = "A"}};
    // 2 * 32500 = 65000 vertices is the largest bake accepted. One more vertex, as in over, gives
    // an empty result and not a partial mesh.
    const CombineInstance exact[] = {{big, glm::mat4(1), 0}, {big, glm::mat4(1), 0}};
    EXPECT_TRUE(VertexFilter::BakeMesh(exact, sources, VertexChannels::None, 0, nullptr));
    const CombineInstance over[] = {{big, glm::mat4(1), 0}, {big, glm::mat4(1), 0}, {one, glm::mat4(1), 0}};
    EXPECT_FALSE(VertexFilter::BakeMesh(over, sources, VertexChannels::None, 0, nullptr));
}

TEST_F(VertexFilterTest, LightingAmbientBlendAndSun)
{
    LightBakeParams p;
    p.ambientTop = {0.5f, 0.5f, 0.5f, 1};
    p.ambientMid = {0.2f, 0.2f, 0.2f, 1};
    p.ambientBot = {0.1f, 0.0f, 0.0f, 1};
    // The direction points towards the light, and setting the sun leaves the ambient colours above
    // as they are.
    p.Set({0, 1, 0}, {0.25f, 0.25f, 0.25f, 0});
    const Color up = p.CalcLighting({0, 1, 0});
    // The ambient colour is converted to gamma first and the sun is added after that.
    EXPECT_NEAR(up.r, Color(0.5f, 0.5f, 0.5f, 1).gamma().r + 0.25f, 1e-5f);
    const Color down = p.CalcLighting({0, -1, 0});
    // A face turned away from the sun gets nothing from it and nothing is subtracted, so only the
    // bottom ambient colour remains.
    EXPECT_NEAR(down.r, Color(0.1f, 0, 0, 1).gamma().r, 1e-5f);
    EXPECT_NEAR(down.g, 0.0f, 1e-6f);
}

TEST_F(VertexFilterTest, RebakeOncePerNameAndSkinnedCombiners)
{
    Use("Default\n\tA\n", {{"A", HueShift(0.5f)}});
    auto quad = Quad("Bin", Color::HSVToRGB(0.1f, 0.5f, 0.5f));
    auto rebaked = VertexFilter::RebakeMesh(quad, 0);
    EXPECT_EQ(rebaked->name, "Bin_rebake");
    EXPECT_NEAR(Hue(rebaked->colors()[0]), 0.6f, 1e-2f); // 8-bit colours
    // The second call returns the very same mesh, so the filter is not run again.
    EXPECT_EQ(VertexFilter::RebakeMesh(quad, 0), rebaked);
    // The rebaked meshes are shared between calls, so they are dropped before the test goes on.
    VertexFilter::ClearRebakedMeshes();

    const CombineInstance parts[] = {{quad, glm::translate(glm::mat4(1), {0, 2, 0}), 0},
                                     {quad, glm::scale(glm::mat4(1), {-1, 1, 1}), 0}};
    auto skinned = VertexFilter::CreateSkinnedMesh(parts, 0);
    EXPECT_EQ(skinned->vertexCount(), 8);
    EXPECT_EQ(skinned->bindposes().size(), 2u);
    // Each part becomes a bone of its own. Vertex 5 lies in the second part, vertices 4 to 7, and
    // so hangs on bone 1.
    EXPECT_EQ(skinned->boneWeights()[5].boneIndex0, 1);
    EXPECT_EQ(skinned->vertices()[0], glm::vec3(0, 2, 0));
    EXPECT_EQ(skinned->GetIndices(0)[7], 5u); // 4, 6, 5 of the mirrored part became 4, 5, 6

    const std::shared_ptr<const engine::Mesh> meshes[] = {skinned, skinned};
    auto combined = VertexFilter::CombineSkinnedMeshes(meshes, 0, VertexChannels::Colors | VertexChannels::Normals);
    EXPECT_EQ(combined->vertexCount(), 16);
    EXPECT_EQ(combined->bindposes().size(), 4u);
    // Vertex 13 is vertex 5 of the second mesh, as 8 come before it. Its bone 1 moves up by the
    // two bones of the first mesh and becomes 3.
    EXPECT_EQ(combined->boneWeights()[13].boneIndex0, 3);
    EXPECT_TRUE(combined->uv().empty());
}

} // namespace
} // namespace korvan
