// Hostile and damaged pictures: refused before anything large is allocated,
// with one line saying why; good pictures decode once, in either row order.
#include <fstream>
#include <iterator>

#include "engine/EngineTestSupport.h"
#include "engine/render/ImageDecoder.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"

namespace enginetest {
namespace {

using engine::ImageDecoder;

const std::filesystem::path kData = std::filesystem::path(KORVAN_TEST_SOURCE_DIR) / "render" / "data";

std::vector<uint8_t> ReadData(const char* name)
{
    std::ifstream in(kData / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageDecoderTest : public EngineFixture {};

// Small files that declare enormous pictures (a few tens of KB of
// compressed zeros for 16000 x 16000 and 12000 x 12000) are refused from
// their header: nothing is allocated and no pixel decoded.
TEST_F(ImageDecoderTest, HugeDeclaredSizesAreRefusedBeforeDecoding)
{
    for (const char* name : {"huge-16000.png", "huge-12000.png"}) {
        const auto bytes = ReadData(name);
        ASSERT_LT(bytes.size(), 40000u) << name;
        int w = 0, h = 0;
        std::string why;
        ASSERT_TRUE(ImageDecoder::ReadSize(bytes, w, h, why)) << why;
        EXPECT_GE(w, 12000);
        bool asked = false;
        EXPECT_FALSE(ImageDecoder::Decode(bytes, ImageDecoder::kShipped, ImageDecoder::RowOrder::TopDown,
                                          [&](int, int) { asked = true; return nullptr; }, why));
        EXPECT_FALSE(asked) << name << ": no buffer for a refused picture";
        EXPECT_NE(why.find("larger than allowed"), std::string::npos) << why;

        errors.clear();
        auto texture = engine::Texture::Decode(name, bytes);
        EXPECT_FALSE(texture->valid());
        EXPECT_TRUE(texture->pixels().empty());
        EXPECT_EQ(errors.size(), 1u) << "one line per refused picture";
        EXPECT_TRUE(ErrorMentions(name));
    }
}

// Downloaded pictures have the smaller cap: a 3000 x 3000 picture is fine
// shipped with the game, refused from a server.
TEST_F(ImageDecoderTest, DownloadedPicturesHaveTheSmallerCap)
{
    const auto bytes = ReadData("large-3000.png");
    std::vector<uint8_t> pixels;
    auto into = [&](int w, int h) {
        pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        return pixels.data();
    };
    std::string why;
    EXPECT_TRUE(ImageDecoder::Decode(bytes, ImageDecoder::kShipped, ImageDecoder::RowOrder::TopDown, into, why)) << why;
    EXPECT_EQ(pixels.size(), size_t{3000} * 3000 * 4);
    EXPECT_EQ(pixels[3], 255); // opaque black
    pixels.clear();
    EXPECT_FALSE(ImageDecoder::Decode(bytes, ImageDecoder::kDownloaded, ImageDecoder::RowOrder::TopDown, into, why));
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(engine::Texture::Decode("big", bytes, ImageDecoder::kDownloaded)->valid());
}

// A JPEG whose Huffman table declares more than 256 codes (it once wrote
// past the decoder's tables) and other damage: refused, never a crash.
TEST_F(ImageDecoderTest, DamagedPicturesAreRefusedWithAReason)
{
    const auto huffman = ReadData("huffman-too-many-codes.jpg");
    ASSERT_FALSE(huffman.empty());
    const auto good = engine::Screenshot::EncodeJpg(engine::Texture(8, 8, {10, 20, 30, 255}));
    std::vector<uint8_t> cutHeader(good.begin(), good.begin() + 20);
    std::vector<uint8_t> pngSignatureOnly = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    for (const Case& c : {Case{"huffman", huffman, "damaged JPEG"}, Case{"cut jpeg header", cutHeader, "JPEG"},
                          Case{"png signature only", pngSignatureOnly, "damaged PNG"},
                          Case{"gif", {'G', 'I', 'F', '8', '9', 'a'}, "not a PNG or JPEG"}}) {
        errors.clear();
        auto t = engine::Texture::Decode(c.what, c.bytes);
        EXPECT_FALSE(t->valid()) << c.what;
        EXPECT_NE(t->error().find(c.reason), std::string::npos) << c.what << ": " << t->error();
        EXPECT_EQ(errors.size(), 1u) << c.what;
    }
}

// The decoder writes straight into the caller's buffer, top row first or
// bottom row first as asked.
TEST_F(ImageDecoderTest, RowsComeInTheOrderAsked)
{
    engine::Texture picture(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            picture.SetPixel(x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 60), 7, 255});
    const auto png = engine::Screenshot::EncodePng(picture);
    for (auto order : {ImageDecoder::RowOrder::TopDown, ImageDecoder::RowOrder::BottomUp}) {
        std::vector<uint8_t> out;
        std::string why;
        ASSERT_TRUE(ImageDecoder::Decode(
            png, ImageDecoder::kShipped, order,
            [&](int w, int h) {
                out.resize(static_cast<size_t>(w * h * 4));
                return out.data();
            },
            why))
            << why;
        // The texture keeps rows from the bottom; the file from the top.
        const int firstRowY = order == ImageDecoder::RowOrder::BottomUp ? 0 : 3;
        EXPECT_EQ(out[1], firstRowY * 60);
        EXPECT_EQ(out[4], 50); // second pixel of the row
    }
}

} // namespace
} // namespace enginetest
