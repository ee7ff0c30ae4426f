// Materials, textures and pictures on the CPU side.
#include <fstream>

#include "engine/EngineTestSupport.h"
#include "engine/io/AppFolders.h"
#include "engine/render/Cubemap.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"

namespace enginetest {
namespace {

using engine::Color32;

// Writes each texel's coordinates into its colour, so a swapped, shifted or flipped picture shows
// up in a plain comparison. The casts wrap past 255: at x = 7 red is 280 - 256 = 24, which still
// differs from the other columns of an 8 × 8 picture.
std::shared_ptr<engine::Texture> Checker(int w, int h)
{
    auto t = std::make_shared<engine::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, Color32{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), static_cast<uint8_t>((x + y) % 2 ? 255 : 0), 255});
    return t;
}

class MaterialTest : public EngineFixture {};

TEST_F(MaterialTest, PngRoundTripKeepsPixelsAndRowOrder)
{
    // Width and height differ on purpose: a codec that swapped them, or mixed up the row stride,
    // could not pass with 5 × 3.
    auto t = Checker(5, 3);
    const auto png = engine::Screenshot::EncodePng(*t);
    ASSERT_FALSE(png.empty());
    auto back = engine::Texture::Decode("back", png);
    ASSERT_TRUE(back->valid()) << back->error();
    ASSERT_EQ(back->width(), 5);
    ASSERT_EQ(back->height(), 3);
    EXPECT_EQ(back->pixels(), t->pixels());
    // Row 0 is the bottom row: the file's first row is the texture's last.
    EXPECT_EQ(back->GetPixel(0, 2).g, 120);
}

TEST_F(MaterialTest, JpegAndFilesAreWritten)
{
    // A single flat colour survives JPEG's lossy compression almost unchanged, so the decoded
    // pixel can be compared within a few levels.
    auto t = std::make_shared<engine::Texture>(16, 16, Color32{200, 100, 50, 255});
    const auto dir = engine::AppFolders::Temp();
    std::string error;
    ASSERT_TRUE(engine::Screenshot::Write(*t, dir / "shot.jpg", &error)) << error;
    std::ifstream in(dir / "shot.jpg", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF); // JPEG start of image
    EXPECT_EQ(bytes[1], 0xD8);
    auto back = engine::Texture::Decode("shot", bytes);
    ASSERT_TRUE(back->valid());
    EXPECT_NEAR(back->GetPixel(8, 8).r, 200, 4);
    EXPECT_NEAR(back->GetPixel(8, 8).b, 50, 4);
    // A folder that does not exist: an error, no file.
    EXPECT_FALSE(engine::Screenshot::Write(*t, dir / "missing" / "shot.png", &error));
    EXPECT_FALSE(error.empty());
    // Write must not create missing folders on its own, so the parent has to be absent afterwards
    // as well.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(MaterialTest, BrokenPicturesAreReportedNotDrawn)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const auto png = engine::Screenshot::EncodePng(*Checker(4, 4));
    // Half the file still holds the PNG signature, so this case fails because data is missing,
    // unlike the text case, which is no picture at all.
    std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    for (const Case& c : {Case{"empty", {}}, Case{"text", {'h', 'e', 'l', 'l', 'o'}}, Case{"cut PNG", cut}}) {
        // Emptied for each case, so that the mention looked for below comes from this picture and
        // not from the one before.
        errors.clear();
        auto t = engine::Texture::Decode(c.what, c.bytes);
        EXPECT_FALSE(t->valid()) << c.what;
        EXPECT_FALSE(t->error().empty()) << c.what;
        EXPECT_TRUE(ErrorMentions(c.what)) << c.what;
        engine::Material m("Lit");
        // Decode hands back a texture object even for bad bytes. The material accepts it, and the
        // refusal comes only when CanDraw looks at it.
        m.mainTexture = t;
        EXPECT_FALSE(m.CanDraw()) << c.what;
    }
    // A missing packaged picture too; it is never null.
    auto missing = engine::Texture::Load("Korvan/Nothing/Here");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->valid());
    // The failed load is cached under its path, so a second request gives the same object.
    // Clearing the cache afterwards keeps that entry out of later tests.
    EXPECT_EQ(engine::Texture::Load("Korvan/Nothing/Here"), missing);
    engine::Texture::ClearCache();
}

TEST_F(MaterialTest, PropertiesCloneAndJson)
{
    engine::Material m("VertexLit");
    m.SetColor("_Color", {1, 0, 0, 1});
    m.SetColor("_Tint", {0, 1, 0, 1});
    m.SetFloat("_Cutoff", 0.25f);
    m.mainTextureScale = {2, 3};
    m.mainTextureOffset = {0.5f, 0};
    // "_Color" is not a separate property: setting it by name changes the color member, while
    // "_Tint" is only reachable through GetColor.
    EXPECT_EQ(m.color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(m.GetColor("_Tint"), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(m.GetFloat("_Missing", 7.0f), 7.0f);
    EXPECT_EQ(m.renderQueue(), engine::RenderQueue::Geometry);
    m.additive = true;
    EXPECT_EQ(m.renderQueue(), engine::RenderQueue::Transparent);

    auto c = m.Clone();
    // Both kinds of state are changed in the clone, a named float and a plain member, to show that
    // neither is shared with the original.
    c->SetFloat("_Cutoff", 0.75f);
    c->color = {0, 0, 1, 1};
    EXPECT_EQ(m.GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m.color, engine::Color(1, 0, 0, 1));

    std::string error;
    auto j = m.ToJson();
    auto back = engine::Material::FromJson(j, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->shader(), "VertexLit");
    // The exact comparisons hold after the trip through JSON because 2, 3 and 0.25 have exact
    // binary forms.
    EXPECT_EQ(back->mainTextureScale, glm::vec2(2, 3));
    EXPECT_EQ(back->GetColor("_Tint"), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(back->GetFloat("_Cutoff"), 0.25f);
    EXPECT_TRUE(back->additive);

    // In order: a value of the wrong type, an unknown key, a wrong type inside a nested object,
    // and a root that is not an object. Each must give a null result and a message.
    for (const char* bad : {R"({"shader": 3})", R"({"colour": [1, 0, 0]})", R"({"floats": {"_A": "x"}})", "[1]"}) {
        error.clear();
        EXPECT_FALSE(engine::Material::FromJson(nlohmann::ordered_json::parse(bad), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(MaterialTest, RendererOwnMaterialIsACopy)
{
    auto shared = std::make_shared<engine::Material>("Lit");
    auto* a = engine::GameObject::Create("A");
    a->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Primitives::Cube());
    auto* ra = a->AddComponent<engine::MeshRenderer>();
    // Both slots hold the same material, and material() replaces only slot 0 with a copy. That is
    // why slot 0 gives the copy below, while an index past the end still gives the shared one.
    ra->SetSharedMaterials({shared, shared});
    auto own = ra->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(ra->material(), own); // kept after the first call
    own->color = {0, 1, 0, 1};
    EXPECT_EQ(shared->color, engine::Color::White());
    // Sub-meshes past the list use the last material.
    EXPECT_EQ(ra->MaterialFor(5), shared.get());
    EXPECT_EQ(ra->MaterialFor(0), own.get());
}

TEST_F(MaterialTest, CubemapFacesScaleAndValidate)
{
    engine::Cubemap cube(4);
    EXPECT_TRUE(cube.valid());
    auto pic = Checker(8, 8);
    EXPECT_TRUE(cube.SetFace(engine::Cubemap::PositiveZ, *pic));
    // Faces are stored row by row, so texel (1, 1) of a face 4 wide is index 5. Shrinking 8 × 8 to
    // 4 × 4 takes every second pixel, which makes its source (2, 2).
    EXPECT_EQ(cube.face(engine::Cubemap::PositiveZ)[4 * 1 + 1], pic->GetPixel(2, 2));
    EXPECT_FALSE(cube.SetFace(6, *pic));
    // A 4 × 4 face needs 16 pixels; three are refused. In the same way face numbers run from 0 to
    // 5, so 6 above is the first one out of range.
    EXPECT_FALSE(cube.SetFacePixels(0, std::vector<Color32>(3)));
    engine::Texture broken;
    EXPECT_FALSE(cube.SetFace(0, broken));
}

} // namespace
} // namespace enginetest
