/*
 * Checks zstd compression of buffers and streams by round trip, and the refusal of input that is
 * not one sound frame. Sample makes repeatable bytes, while the zstd library serves as outside
 * witness: it reads the size stored in a frame and builds a frame that lacks one. That stored size
 * matters because decompression refuses a frame without it or with one above the limit.
 */
#include "core/ZindleCompression.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <random>
#include <sstream>
#include <string>

using korvan::ZindleCompression;

namespace {

// The fixed seed makes each run see the same bytes. Compressible data repeats an 11-byte phrase,
// with about one byte in four raised by one so that it is not a pure repeat.
std::vector<uint8_t> Sample(size_t size, bool compressible, uint32_t seed = 7)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = compressible ? static_cast<uint8_t>("skateboard "[i % 11] + (rng() % 4 == 0))
                               : static_cast<uint8_t>(rng());
    return data;
}

std::string ReadAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> FrameWithoutContentSize(const std::vector<uint8_t>& data)
{
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // zstd would otherwise store the size, since a single call that ends the frame tells it the
    // whole length.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    std::vector<uint8_t> out(ZSTD_compressBound(data.size()) + 64);
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    ZSTD_inBuffer input{data.data(), data.size(), 0};
    // ZSTD_compressBound covers the worst case, so one call can finish the frame; zero left to
    // flush confirms it.
    size_t left = ZSTD_compressStream2(cctx, &output, &input, ZSTD_e_end);
    ZSTD_freeCCtx(cctx);
    EXPECT_EQ(left, 0u);
    out.resize(output.pos);
    return out;
}

TEST(ZindleCompression, RoundTripsBuffersOfEverySize)
{
    for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{70'000}}) {
        for (bool compressible : {true, false}) {
            auto data = Sample(size, compressible);
            auto frame = ZindleCompression::Compress(data, 0, static_cast<int64_t>(data.size()));
            ASSERT_TRUE(frame.has_value());
            // An empty buffer must store a size of 0, which zstd keeps distinct from an unknown
            // size.
            EXPECT_EQ(ZSTD_getFrameContentSize(frame->data(), frame->size()), size);
            EXPECT_EQ(ZindleCompression::DecompressBytes(*frame), data) << size;
            std::istringstream stream = ZindleCompression::Decompress(*frame);
            EXPECT_EQ(stream.tellg(), 0);
            EXPECT_EQ(ReadAll(stream), std::string(data.begin(), data.end()));
        }
    }
    auto text = Sample(10'000, true);
    EXPECT_LT(ZindleCompression::Compress(text, 0, 10'000)->size(), 2'000u);
}

TEST(ZindleCompression, CompressesExactlyTheGivenRange)
{
    auto data = Sample(20, false);
    auto frame = ZindleCompression::Compress(data, 4, 10);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(ZindleCompression::DecompressBytes(*frame), std::vector<uint8_t>(data.begin() + 4, data.begin() + 14));

    EXPECT_THROW(ZindleCompression::Compress(data, 15, 10), std::out_of_range);
    EXPECT_THROW(ZindleCompression::Compress(data, -1, 5), std::out_of_range);
    EXPECT_THROW(ZindleCompression::Compress(data, 0, -1), std::out_of_range);
    // A start past the end fails even with count 0, while a start equal to the size is a valid
    // empty range.
    EXPECT_THROW(ZindleCompression::Compress(data, 21, 0), std::out_of_range);
    EXPECT_TRUE(ZindleCompression::Compress(data, 20, 0).has_value());
}

TEST(ZindleCompression, StreamFormsAndDictionaries)
{
    auto data = Sample(5'000, true);
    std::string raw(data.begin(), data.end());

    // The plain stream form compresses from the stream's position.
    std::istringstream in("HEADER" + raw);
    // Skips the six bytes of HEADER, which must not turn up in the result.
    in.seekg(6);
    std::ostringstream out;
    ZindleCompression::Compress(in, out);
    std::istringstream framed(out.str());
    std::istringstream plain = ZindleCompression::Decompress(framed);
    EXPECT_EQ(ReadAll(plain), raw);

    // Another seed gives the same phrase with different raised bytes, so the dictionary resembles
    // the data without being a copy. Both directions get the same one.
    auto dictionary = Sample(2'000, true, 99);
    std::istringstream dictIn(raw);
    std::ostringstream dictOut;
    ZindleCompression::Compress(dictIn, dictOut, dictionary);
    std::istringstream dictFramed(dictOut.str());
    std::istringstream result = ZindleCompression::Decompress(dictFramed, dictionary);
    EXPECT_EQ(ReadAll(result), raw);
}

TEST(ZindleCompression, RefusesFramesItCannotTrust)
{
    auto data = Sample(1'000, true);
    auto frame = *ZindleCompression::Compress(data, 0, 1'000);

    // No content size in the header.
    EXPECT_THROW(ZindleCompression::DecompressBytes(FrameWithoutContentSize(data)), ZindleCompression::Error);

    // A content size above the caller's cap; the cap itself is fine.
    EXPECT_THROW(ZindleCompression::DecompressBytes(frame, 999), ZindleCompression::Error);
    EXPECT_EQ(ZindleCompression::DecompressBytes(frame, 1'000), data);

    // A header that claims a terabyte is refused before anything is allocated.
    std::vector<uint8_t> huge = {0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0, 0x01, 0x00, 0x00};
    EXPECT_THROW(ZindleCompression::DecompressBytes(huge), ZindleCompression::Error);

    // Damaged, truncated, followed by other data, random, empty.
    auto damaged = frame;
    // For 1,000 bytes the frame header ends before byte 12, so the stored size stays readable and
    // the damage has to be found while decoding.
    for (size_t i = 12; i < damaged.size(); i += 7)
        damaged[i] ^= 0x5A;
    EXPECT_THROW(ZindleCompression::DecompressBytes(damaged), ZindleCompression::Error);
    auto truncated = std::vector<uint8_t>(frame.begin(), frame.end() - 5);
    EXPECT_THROW(ZindleCompression::DecompressBytes(truncated), ZindleCompression::Error);
    // A whole frame plus one byte is refused too: the buffer has to end where the frame ends.
    auto trailing = frame;
    trailing.push_back(0);
    EXPECT_THROW(ZindleCompression::DecompressBytes(trailing), ZindleCompression::Error);
    EXPECT_THROW(ZindleCompression::Decompress(Sample(500, false)), ZindleCompression::Error);
    EXPECT_THROW(ZindleCompression::DecompressBytes({}), ZindleCompression::Error);
}

} // namespace
