#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/GLUICanvas.h"
#include "engine/render/GlStreamBuffer.h"
#include "engine/render/RenderTestSupport.h"

using namespace engine;

namespace {

constexpr int kSize = 64;

// The shared off-screen GL context with a frame buffer of its own to draw
// into and read back; the tests skip when no GL context can be made at all.
class GLUICanvasTest : public enginetest::GlFixture {
protected:
    void SetUp() override
    {
        enginetest::GlFixture::SetUp();
        if (IsSkipped())
            return;
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        canvas_ = std::make_unique<GLUICanvas>();
        canvas_->SetSize(kSize, kSize);
    }

    void TearDown() override
    {
        if (canvas_) {
            canvas_->ReleaseGpu();
            canvas_.reset();
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &colour_);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        enginetest::GlFixture::TearDown();
    }

    // Clears to dark grey, draws the submitted items, reads the pixels back
    // and ends the canvas's frame.
    void DrawFrame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        canvas_->Draw(kSize, kSize);
        pixels_.assign(kSize * kSize * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        canvas_->EndFrame();
    }

    // The pixel at canvas pixel (x, y) from the bottom left.
    Color32 At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }

    static UIDrawItem Quad(float x, float y, float w, float h, Color colour, int order = 0)
    {
        UIDrawItem item;
        const glm::vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            UIVertex v;
            v.position = glm::vec3(corners[i], 0.0f);
            v.color = colour;
            v.uv0 = uvs[i];
            item.vertices.push_back(v);
        }
        item.indices = {0, 1, 2, 0, 2, 3};
        item.sortingOrder = order;
        return item;
    }

    static bool Close(Color32 a, Color32 b, int tolerance = 2)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    std::unique_ptr<GLUICanvas> canvas_;
    unsigned int fbo_ = 0;
    unsigned int colour_ = 0;
    std::vector<uint8_t> pixels_;
};

const Color32 kBackground{51, 51, 51, 255};

} // namespace

TEST_F(GLUICanvasTest, ColouredQuadsDrawInSortingThenSubmissionOrder)
{
    canvas_->BeginFrame();
    // Submitted first but sorted above the blue one.
    canvas_->Submit(Quad(8, 8, 24, 24, Color::Green(), 1));
    canvas_->Submit(Quad(16, 16, 24, 24, Color::Blue(), 0));
    // Same order as the green one, submitted later: drawn over it.
    canvas_->Submit(Quad(4, 4, 8, 8, Color::Red(), 1));
    // Half-transparent white over the background.
    canvas_->Submit(Quad(48, 48, 8, 8, Color(1, 1, 1, 0.5f), 2));
    DrawFrame();

    EXPECT_TRUE(Close(At(20, 20), Color32(0, 255, 0))) << "overlap of green (order 1) over blue (order 0)";
    EXPECT_TRUE(Close(At(36, 36), Color32(0, 0, 255)));
    EXPECT_TRUE(Close(At(10, 10), Color32(255, 0, 0))) << "later submission of the same order on top";
    EXPECT_TRUE(Close(At(52, 52), Color32(153, 153, 153)));
    EXPECT_TRUE(Close(At(60, 2), kBackground));
    EXPECT_TRUE(Close(At(2, 60), kBackground));

    // The next frame starts empty.
    EXPECT_EQ(canvas_->pendingCount(), 0u);
    canvas_->BeginFrame();
    DrawFrame();
    EXPECT_TRUE(Close(At(20, 20), kBackground));
}

// A frame with the geometry of the last one draws it again without sending
// it; a changed item is sent and drawn as it now is.
TEST_F(GLUICanvasTest, AFrameLikeTheLastSendsNothingAndAChangedOneIsDrawnAsItIs)
{
    auto frame = [&](Color colour) {
        canvas_->BeginFrame();
        canvas_->Submit(Quad(8, 8, 24, 24, colour));
        const uint64_t before = GlStreamBuffer::uploads();
        DrawFrame();
        return GlStreamBuffer::uploads() - before;
    };
    EXPECT_EQ(frame(Color::Red()), 2u) << "vertices and indices";
    EXPECT_TRUE(Close(At(20, 20), Color32(255, 0, 0)));
    EXPECT_EQ(frame(Color::Red()), 0u);
    EXPECT_TRUE(Close(At(20, 20), Color32(255, 0, 0))) << "drawn from what the buffers kept";
    EXPECT_EQ(frame(Color::Blue()), 1u) << "new colours, the same indices";
    EXPECT_TRUE(Close(At(20, 20), Color32(0, 0, 255)));
    canvas_->BeginFrame();
    DrawFrame();
    EXPECT_TRUE(Close(At(20, 20), kBackground)) << "an empty frame draws nothing";
}

TEST_F(GLUICanvasTest, ClipRectanglesCutItemsAndTransformsMoveThem)
{
    canvas_->BeginFrame();
    UIDrawItem clipped = Quad(0, 0, 64, 32, Color::Red());
    clipped.clipRect = {8, 0, 16, 32};
    canvas_->Submit(clipped);
    UIDrawItem moved = Quad(0, 0, 8, 8, Color::Green());
    moved.transform = glm::translate(glm::mat4(1.0f), glm::vec3(40, 40, 0));
    canvas_->Submit(moved);
    DrawFrame();

    EXPECT_TRUE(Close(At(4, 16), kBackground)) << "left of the clip rectangle";
    EXPECT_TRUE(Close(At(10, 16), Color32(255, 0, 0)));
    EXPECT_TRUE(Close(At(22, 16), Color32(255, 0, 0)));
    EXPECT_TRUE(Close(At(30, 16), kBackground)) << "right of the clip rectangle";
    EXPECT_TRUE(Close(At(44, 44), Color32(0, 255, 0)));
    EXPECT_TRUE(Close(At(4, 4), kBackground)) << "the moved quad is not at its own origin";
}

// Text as the UI layer hands it: a white glyph picture whose alpha is the
// coverage, tinted by the vertex colour, at a known place.
TEST_F(GLUICanvasTest, GlyphAlphaImageDrawsTintedAtItsPlaceAndFollowsItsVersion)
{
    auto glyph = std::make_shared<UITexture>();
    glyph->width = 8;
    glyph->height = 8;
    glyph->filtered = false;
    glyph->version = 1;
    glyph->rgba.assign(8 * 8 * 4, 255);
    // An "L": the left column and the bottom row covered, the rest empty.
    // Rows are stored from the top, so the bottom row is row 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            glyph->rgba[static_cast<size_t>(y * 8 + x) * 4 + 3] = (x < 2 || y >= 6) ? 255 : 0;

    auto submitGlyph = [&] {
        canvas_->BeginFrame();
        UIDrawItem text = Quad(16, 16, 32, 32, Color(1, 1, 0, 1));
        text.image = glyph;
        canvas_->Submit(text);
        DrawFrame();
    };
    submitGlyph();
    // Each glyph texel covers 4 × 4 canvas pixels.
    EXPECT_TRUE(Close(At(18, 40), Color32(255, 255, 0))) << "left stroke";
    EXPECT_TRUE(Close(At(40, 18), Color32(255, 255, 0))) << "bottom stroke";
    EXPECT_TRUE(Close(At(40, 40), kBackground)) << "inside the L, uncovered";
    EXPECT_TRUE(Close(At(10, 10), kBackground)) << "outside the glyph";

    // New pixels with a raised version are uploaded again.
    for (size_t i = 3; i < glyph->rgba.size(); i += 4)
        glyph->rgba[i] = 255;
    glyph->version = 2;
    submitGlyph();
    EXPECT_TRUE(Close(At(40, 40), Color32(255, 255, 0)));
}

TEST_F(GLUICanvasTest, PicturesAreSampledBottomUpAndBrokenOnesHideTheirItem)
{
    auto picture = std::make_shared<UITexture>();
    picture->width = 2;
    picture->height = 2;
    picture->filtered = false;
    picture->version = 1;
    // Top row red, green; bottom row blue, white.
    picture->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

    canvas_->BeginFrame();
    UIDrawItem textured = Quad(0, 0, 32, 32, Color::White());
    textured.image = picture;
    canvas_->Submit(textured);
    UIDrawItem missing = Quad(32, 32, 32, 32, Color::Red());
    missing.texture = "Test/NoSuchPicture";
    canvas_->Submit(missing);
    auto broken = std::make_shared<UITexture>();
    broken->width = 4;
    broken->height = 4; // no pixels at all
    UIDrawItem bad = Quad(32, 0, 32, 32, Color::Red());
    bad.image = broken;
    canvas_->Submit(bad);
    DrawFrame();

    EXPECT_TRUE(Close(At(8, 24), Color32(255, 0, 0))) << "top left";
    EXPECT_TRUE(Close(At(24, 24), Color32(0, 255, 0))) << "top right";
    EXPECT_TRUE(Close(At(8, 8), Color32(0, 0, 255))) << "bottom left";
    EXPECT_TRUE(Close(At(24, 8), Color32(255, 255, 255))) << "bottom right";
    EXPECT_TRUE(Close(At(48, 48), kBackground)) << "a picture that cannot load hides its item";
    EXPECT_TRUE(Close(At(48, 16), kBackground)) << "an image without its pixels hides its item";
}

namespace {

// Submits one glyph-like picture each frame from LateUpdate, as a UI layer would.
class GlyphSubmitter : public Component {
public:
    std::shared_ptr<UITexture> glyph;
    void LateUpdate() override
    {
        UIDrawItem item;
        const glm::vec2 corners[4] = {{20, 20}, {20, 52}, {52, 52}, {52, 20}};
        const glm::vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            UIVertex v;
            v.position = glm::vec3(corners[i], 0.0f);
            v.uv0 = uvs[i];
            v.color = Color(0, 1, 1, 1);
            item.vertices.push_back(v);
        }
        item.indices = {0, 1, 2, 0, 2, 3};
        item.image = glyph;
        Engine::canvas().Submit(item);
    }
};

} // namespace

// Through the frame loop: the canvas is the engine's, drawn over the
// camera by the renderer's overlay pass.
TEST_F(GLUICanvasTest, TextSubmittedInTheFrameIsDrawnOverTheScene)
{
    // One canvas for the shared renderer (overlays stay for the process).
    static GLUICanvas* shared = [this] {
        auto* c = new GLUICanvas();
        c->AttachTo(gl());
        return c;
    }();
    shared->SetSize(kWidth, kHeight);
    Engine::SetCanvas(shared);
    AddCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    auto glyph = std::make_shared<UITexture>();
    glyph->width = 4;
    glyph->height = 4;
    glyph->version = 1;
    glyph->filtered = false;
    glyph->rgba.assign(4 * 4 * 4, 255);
    // Only the top row is covered (rows from the top).
    for (int i = 4; i < 16; ++i)
        glyph->rgba[static_cast<size_t>(i) * 4 + 3] = 0;
    GameObject::Create("UI")->AddComponent<GlyphSubmitter>()->glyph = glyph;

    auto frame = Frame();
    Engine::SetCanvas(nullptr);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(enginetest::Near(GlFixture::At(*frame, 36, 48), {0, 1, 1, 1})) << "the covered top row";
    EXPECT_TRUE(enginetest::Near(GlFixture::At(*frame, 36, 30), {0, 0, 0, 1})) << "uncovered below it";
    EXPECT_TRUE(enginetest::Near(GlFixture::At(*frame, 80, 80), {0, 0, 0, 1})) << "outside the item";
    EXPECT_EQ(shared->pendingCount(), 0u) << "the frame's items go with it";
}
