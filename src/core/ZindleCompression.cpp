/*
 * Packs byte ranges or whole streams into single zstd frames and unpacks them again. Streams are
 * first read to their end into memory, so both directions work on one complete buffer. When
 * unpacking, the frame header is tested against the cap before the output is allocated, and the
 * result is returned only if the whole frame decodes to its stated size.
 */
#include "core/ZindleCompression.h"

#include <memory>
#include <string>

#include <zstd.h>

namespace korvan {

namespace {

using Error = ZindleCompression::Error;

// zstd is given a valid pointer even for empty input.
const uint8_t EMPTY_INPUT[1] = {0};

const void* Source(std::span<const uint8_t> data)
{
    return data.empty() ? static_cast<const void*>(EMPTY_INPUT) : static_cast<const void*>(data.data());
}

// Collects the rest of the stream in steps of 64 KiB. A short read sets the fail bit and ends the
// loop, so gcount() decides how many bytes of the chunk count: 100 KiB arrive as 64 and then 36.
std::vector<uint8_t> ReadToEnd(std::istream& in)
{
    std::vector<uint8_t> out;
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        std::streamsize got = in.gcount();
        out.insert(out.end(), chunk, chunk + got);
    }
    // Reaching the end also sets the fail bit, so testing fail() here would reject every stream;
    // bad() singles out real read errors.
    if (in.bad())
        throw Error("reading the input stream failed");
    return out;
}

void WriteAll(std::ostream& out, const std::vector<uint8_t>& bytes)
{
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw Error("writing the output stream failed");
}

struct CCtxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// The checked content size of a frame that must fill the whole input.
uint64_t CheckedContentSize(std::span<const uint8_t> in, uint64_t maxContentSize)
{
    unsigned long long size = ZSTD_getFrameContentSize(Source(in), in.size());
    // Both special results are very large unsigned numbers, so they are tested before the cap;
    // otherwise they would be reported as oversized content.
    if (size == ZSTD_CONTENTSIZE_ERROR)
        throw Error("not a zstd frame");
    if (size == ZSTD_CONTENTSIZE_UNKNOWN)
        throw Error("the zstd frame does not state its content size");
    if (size > maxContentSize)
        throw Error("the zstd frame's content size " + std::to_string(size) + " is above the limit of " +
                    std::to_string(maxContentSize) + " bytes");
    // Finds the end of the first frame without unpacking it. ZSTD_decompress would go on into a
    // second frame appended to the first, so the length comparison below keeps the input to one.
    size_t frameSize = ZSTD_findFrameCompressedSize(Source(in), in.size());
    if (ZSTD_isError(frameSize))
        throw Error(std::string("damaged zstd frame: ") + ZSTD_getErrorName(frameSize));
    if (frameSize != in.size())
        throw Error("data follows the zstd frame");
    return size;
}

// Out is a string or a byte vector that zstd fills directly, without a second buffer. A null
// dictionary pointer selects plain decompression; an empty dictionary still takes the context
// route.
template <class Out>
Out DecompressInto(std::span<const uint8_t> in, const std::span<const uint8_t>* dictionary, uint64_t maxContentSize)
{
    const uint64_t size = CheckedContentSize(in, maxContentSize);
    Out out(static_cast<size_t>(size), typename Out::value_type{});
    void* dst = out.empty() ? nullptr : static_cast<void*>(out.data());
    size_t written;
    if (dictionary) {
        std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
        if (!dctx)
            throw Error("out of memory for a zstd context");
        written = ZSTD_decompress_usingDict(dctx.get(), dst, out.size(), Source(in), in.size(),
                                            Source(*dictionary), dictionary->size());
    } else {
        written = ZSTD_decompress(dst, out.size(), Source(in), in.size());
    }
    if (ZSTD_isError(written))
        throw Error(std::string("damaged zstd frame: ") + ZSTD_getErrorName(written));
    // The buffer has exactly the stated size, so a smaller count would leave filler zeros at the
    // end of the result.
    if (written != out.size())
        throw Error("the zstd frame holds less than its stated content size");
    return out;
}

std::istringstream AsStream(std::string content)
{
    return std::istringstream(std::move(content), std::ios::in | std::ios::binary);
}

} // namespace

std::optional<std::vector<uint8_t>> ZindleCompression::Compress(std::span<const uint8_t> inBuffer, int64_t startIndex,
                                                                int64_t length)
{
    // The start is checked first so that the subtraction can't wrap below zero, and no sum is
    // formed that could overflow. A start equal to the buffer size with length 0 passes and gives
    // a frame of empty content.
    if (startIndex < 0 || length < 0 || static_cast<uint64_t>(startIndex) > inBuffer.size() ||
        static_cast<uint64_t>(length) > inBuffer.size() - static_cast<uint64_t>(startIndex))
        throw std::out_of_range("compression range outside the buffer");
    std::span<const uint8_t> range = inBuffer.subspan(static_cast<size_t>(startIndex), static_cast<size_t>(length));
    try {
        // The bound is the largest size this input can compress to, so one call is enough; the
        // vector is then cut to n.
        std::vector<uint8_t> out(ZSTD_compressBound(range.size()));
        size_t n = ZSTD_compress(out.data(), out.size(), Source(range), range.size(), COMPRESSION_LEVEL);
        if (ZSTD_isError(n))
            return std::nullopt;
        out.resize(n);
        out.shrink_to_fit();
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void ZindleCompression::Compress(std::istream& inStream, std::ostream& outStream)
{
    std::vector<uint8_t> input = ReadToEnd(inStream);
    auto frame = Compress(input, 0, static_cast<int64_t>(input.size()));
    // The buffer overload reports failure with nullopt; here it becomes an exception, before
    // anything is written to outStream.
    if (!frame)
        throw Error("zstd compression failed");
    WriteAll(outStream, *frame);
}

void ZindleCompression::Compress(std::istream& inStream, std::ostream& outStream, std::span<const uint8_t> dictionary)
{
    std::vector<uint8_t> input = ReadToEnd(inStream);
    std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx(ZSTD_createCCtx());
    if (!cctx)
        throw Error("out of memory for a zstd context");
    std::vector<uint8_t> out(ZSTD_compressBound(input.size()));
    size_t n = ZSTD_compress_usingDict(cctx.get(), out.data(), out.size(), Source(input), input.size(),
                                       Source(dictionary), dictionary.size(), COMPRESSION_LEVEL);
    if (ZSTD_isError(n))
        throw Error(std::string("zstd compression failed: ") + ZSTD_getErrorName(n));
    out.resize(n);
    WriteAll(outStream, out);
}

std::istringstream ZindleCompression::Decompress(std::span<const uint8_t> inBuffer, uint64_t maxContentSize)
{
    return AsStream(DecompressInto<std::string>(inBuffer, nullptr, maxContentSize));
}

std::vector<uint8_t> ZindleCompression::DecompressBytes(std::span<const uint8_t> inBuffer, uint64_t maxContentSize)
{
    return DecompressInto<std::vector<uint8_t>>(inBuffer, nullptr, maxContentSize);
}

std::istringstream ZindleCompression::Decompress(std::istream& inStream, uint64_t maxContentSize)
{
    std::vector<uint8_t> input = ReadToEnd(inStream);
    return AsStream(DecompressInto<std::string>(input, nullptr, maxContentSize));
}

std::istringstream ZindleCompression::Decompress(std::istream& inStream, std::span<const uint8_t> dictionary,
                                                 uint64_t maxContentSize)
{
    std::vector<uint8_t> input = ReadToEnd(inStream);
    return AsStream(DecompressInto<std::string>(input, &dictionary, maxContentSize));
}

} // namespace korvan
