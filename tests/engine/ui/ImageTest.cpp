// Image meshes: simple, sliced and the fill methods.

#include <cmath>

#include "engine/ui/RawImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Image;

// Checks the triangles that images generate by measuring area, corners, winding and texture
// coordinates, without rendering a pixel. Most tests take an image from Square, change its
// settings and call Built, which rebuilds the graphic on the spot and hands back its draw item for
// Area and Winding or for direct vertex checks. The last test instead runs a frame with Step and
// reads what reached the fixture's canvas. Square puts the image at its canvas's lower-left corner
// with its pivot there too, so vertex positions run from 0 to the side length.
class ImageTest : public uitest::UiFixture {
protected:
    Image* Square(float side = 100.0f)
    {
        auto* c = MakeCanvas();
        return MakeImage(c->transform(), "img", {0, 0}, {side, side});
    }
    // Rebuilds directly, so no frame has to run. The reference is to the graphic's own item: read
    // what you need before building the same graphic again.
    const engine::UIDrawItem& Built(engine::Graphic* g)
    {
        g->Rebuild();
        return g->drawItem();
    }
};

// Area covered by the triangles (each counted once, whatever its winding).
float Area(const engine::UIDrawItem& item)
{
    float area = 0.0f;
    // Adding 2 to the index, rather than subtracting from the unsigned size, keeps an empty item
    // from wrapping round; it simply gives area 0.
    for (size_t i = 0; i + 2 < item.indices.size(); i += 3) {
        const glm::vec3 a = item.vertices[item.indices[i]].position, b = item.vertices[item.indices[i + 1]].position,
                        c = item.vertices[item.indices[i + 2]].position;
        // The cross product of two edges is twice the triangle's area. Overlapping triangles add
        // up, so a mesh that covers a spot twice measures too large.
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Signed area of the first triangle: the winding.
float Winding(const engine::UIDrawItem& item)
{
    // Needs at least three indices, so callers check for an empty item first. The result is really
    // twice the area, but only the sign counts: (0,0), (0,100), (100,100) gives 0 * 100 - 100 *
    // 100 = -10000, clockwise with y up.
    const glm::vec3 a = item.vertices[item.indices[0]].position, b = item.vertices[item.indices[1]].position,
                    c = item.vertices[item.indices[2]].position;
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

TEST_F(ImageTest, FillMethodsCoverTheirShareOfTheRectangle)
{
    using M = Image::FillMethod;
    struct Case {
        M method;
        int origin;
        bool clockwise;
        float amount;
        float share;
    };
    // The share equals the amount throughout: origin and direction move the filled part but do not
    // resize it. For radial fills on a square this holds exactly at multiples of 45 degrees, so
    // keep to such amounts: a sweep of 0.1, or 36 degrees, would cover about 908 of 10000 instead
    // of 1000.
    const Case cases[] = {
        {M::Horizontal, 0, true, 0.3f, 0.3f},  {M::Horizontal, 1, true, 0.3f, 0.3f},
        {M::Vertical, 1, true, 0.75f, 0.75f},  {M::Radial360, 0, true, 0.25f, 0.25f},
        {M::Radial360, 2, false, 0.5f, 0.5f},  {M::Radial360, 1, true, 1.0f, 1.0f},
        {M::Radial360, 3, true, 0.125f, 0.125f}, {M::Radial180, 0, true, 0.5f, 0.5f},
        {M::Radial180, 1, false, 1.0f, 1.0f},  {M::Radial90, 0, true, 1.0f, 1.0f},
        {M::Radial90, 2, false, 0.5f, 0.5f},   {M::Radial360, 0, true, 0.0f, 0.0f},
    };
    Image* img = Square();
    img->SetType(Image::Type::Filled);
    // One image serves all cases, so each must set all four values or it inherits the previous
    // case's.
    for (const Case& c : cases) {
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        const auto& item = Built(img);
        EXPECT_NEAR(Area(item), c.share * 10000.0f, 1.0f)
            << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
        // An amount of 0 may leave no triangles, and Winding reads the first three indices.
        if (!item.indices.empty()) {
            EXPECT_LT(Winding(item), 0.0f) << "clockwise triangles, method " << static_cast<int>(c.method);
        }
    }
}

TEST_F(ImageTest, ARadialFillSweepsFromItsOrigin)
{
    Image* img = Square();
    img->SetType(Image::Type::Filled);
    img->SetFillMethod(Image::FillMethod::Radial360);
    img->SetFillOrigin(static_cast<int>(Image::Origin360::Top));
    img->SetFillClockwise(true);
    img->SetFillAmount(0.25f);
    // The square's pivot is its lower-left corner: the quarter from 12 to 3 o'clock is the upper right.
    for (const auto& v : Built(img).vertices) {
        EXPECT_GE(v.position.x, 50.0f - 1e-3f);
        EXPECT_GE(v.position.y, 50.0f - 1e-3f);
        // Texture coordinates follow the position, so a partial fill crops the picture instead of
        // squeezing it: x = 50 reads u = 0.5.
        EXPECT_NEAR(v.uv0.x, v.position.x / 100.0f, 1e-5f);
    }
    // NaN is stored as 0, and 7 is clamped to 1.
    img->SetFillAmount(std::nanf(""));
    EXPECT_EQ(img->fillAmount(), 0.0f);
    img->SetFillAmount(7.0f);
    EXPECT_EQ(img->fillAmount(), 1.0f);
}

TEST_F(ImageTest, SlicedImagesKeepTheirBordersAndShrinkThemWhenTooSmall)
{
    Image* img = Square(100.0f);
    img->SetType(Image::Type::Sliced);
    img->SetTextureSize({64, 64});
    img->SetBorder({16, 16, 16, 16});
    const auto& item = Built(img);
    EXPECT_EQ(item.vertices.size(), 36u); // nine quads
    EXPECT_NEAR(Area(item), 10000.0f, 0.01f);
    EXPECT_FLOAT_EQ(item.vertices[8].position.x, 84.0f); // third quad: from 84 to 100
    // The right border starts 16 texels before the edge: 48 / 64 = 0.75.
    EXPECT_FLOAT_EQ(item.vertices[8].uv0.x, 0.75f);
    img->SetFillCenter(false);
    // Without the centre eight quads of four vertices remain, and the hole is 100 - 16 - 16 = 68
    // on a side.
    EXPECT_EQ(Built(img).vertices.size(), 32u);
    EXPECT_NEAR(Area(Built(img)), 10000.0f - 68.0f * 68.0f, 0.01f);

    img->GetComponent<engine::RectTransform>()->SetSizeDelta({20, 100}); // borders 16 + 16 > 20
    img->SetFillCenter(true);
    float maxX = 0.0f;
    for (const auto& v : Built(img).vertices)
        maxX = std::max(maxX, v.position.x);
    EXPECT_FLOAT_EQ(maxX, 20.0f);
    // Area would catch borders left at 16: the two side columns alone would overlap and add up to
    // 3200 instead of 20 * 100.
    EXPECT_NEAR(Area(Built(img)), 2000.0f, 0.01f);
}

TEST_F(ImageTest, PreserveAspectFitsThePictureAndRawImagesShowTheirUvRectangle)
{
    Image* img = Square(100.0f);
    img->SetTextureSize({200, 100});
    img->SetPreserveAspect(true);
    const auto& item = Built(img);
    // A 2 : 1 picture in a 100 square is drawn 100 × 50, which leaves 25 below and above.
    EXPECT_FLOAT_EQ(item.vertices[0].position.y, 25.0f);
    EXPECT_FLOAT_EQ(item.vertices[1].position.y, 75.0f);
    EXPECT_FLOAT_EQ(img->preferredWidth(), 200.0f);

    auto* raw = MakeRect(img->transform()->parent(), "raw", {0, 0}, {10, 10})->gameObject()->AddComponent<engine::RawImage>();
    raw->SetUvRect({0.25f, 0.5f, 2.0f, 0.5f});
    const auto& r = Built(raw);
    EXPECT_EQ(r.vertices[0].uv0, glm::vec2(0.25f, 0.5f));
    // The rectangle is origin plus size, so the far corner is 0.25 + 2 and 0.5 + 0.5. Coordinates
    // past 1 are kept, not clamped.
    EXPECT_EQ(r.vertices[2].uv0, glm::vec2(2.25f, 1.0f));
}

TEST_F(ImageTest, TrimmedMarginsKeepThePicturesSizeAndInsetItsQuad)
{
    Image* img = Square(100.0f);
    img->SetTextureSize({60, 80});
    img->SetPadding({20, 10, 20, 10}); // a 100 × 100 picture trimmed to 60 × 80
    EXPECT_EQ(img->fullSize(), glm::vec2(100, 100));
    EXPECT_FLOAT_EQ(img->preferredWidth(), 100.0f);
    const auto& item = Built(img);
    EXPECT_NEAR(item.vertices[0].position.x, 20.0f, 1e-4f);
    EXPECT_NEAR(item.vertices[0].position.y, 10.0f, 1e-4f);
    EXPECT_NEAR(item.vertices[2].position.x, 80.0f, 1e-4f);
    EXPECT_NEAR(item.vertices[2].position.y, 90.0f, 1e-4f);
    // The texture holds only the trimmed pixels, so the inset quad still shows it up to its far
    // edge.
    EXPECT_NEAR(item.vertices[2].uv0.x, 1.0f, 1e-5f);
    EXPECT_NEAR(item.vertices[2].uv0.y, 1.0f, 1e-5f);
}

TEST_F(ImageTest, ARunTimePictureIsDrawnInsteadOfTheTexture)
{
    Image* img = Square();
    auto picture = std::make_shared<engine::UITexture>();
    picture->width = 4;
    picture->height = 2;
    // 4 * 2 pixels of four bytes each.
    picture->rgba.assign(32, 255);
    img->SetTexture("Packaged.png");
    img->SetImage(picture);
    Step();
    ASSERT_EQ(canvas.items().size(), 1u);
    EXPECT_EQ(canvas.items()[0].image, picture);
    EXPECT_EQ(img->textureSize(), glm::vec2(4, 2));
}

} // namespace
