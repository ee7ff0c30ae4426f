/*
 * Decodes PNG and JPEG pictures from memory into 8-bit RGBA, or reads just their size. The leading
 * bytes choose the format. A decode reads the header, checks the size against the caller's limits,
 * asks the caller for a pixel buffer and only then writes pixels into it. Library handles last for
 * one call and nothing is kept between calls. Failures return false with a reason in the error
 * text.
 */
#include "engine/render/ImageDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <spng.h>
#include <turbojpeg.h>

namespace engine {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The length is tested first, so shorter input is simply not a PNG and memcmp never reads past its
// end.
bool IsPng(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

// Matches the JPEG start-of-image marker and the first byte of the marker after it.
bool IsJpeg(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::string SizeText(long long w, long long h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// The size against the limits, before anything is allocated.
bool CheckSize(const char* kind, long long w, long long h, const ImageDecoder::Limits& limits, std::string& error)
{
    if (w <= 0 || h <= 0) {
        error = std::string(kind) + " declares no pixels (" + SizeText(w, h) + ")";
        return false;
    }
    // The edge and pixel limits work separately: with a maxEdge of 8192 and maxPixels of 16777216,
    // a picture of 8192 x 4096 passes the first and fails the second. Sizes here come from 32-bit
    // fields, so the 64-bit product cannot overflow.
    if (w > limits.maxEdge || h > limits.maxEdge ||
        static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h) > limits.maxPixels) {
        error = std::string(kind) + " of " + SizeText(w, h) + " is larger than allowed (" +
                SizeText(limits.maxEdge, limits.maxEdge) + ", " + std::to_string(limits.maxPixels) + " pixels)";
        return false;
    }
    return true;
}

// Frees the context on every return path. Creation can fail and leave ctx null, which OpenPng
// checks before using it.
struct SpngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngContext() { spng_ctx_free(ctx); }
};

// Chunks the decoder keeps in memory (text, profiles) are capped too: a
// small file must not make it allocate much besides the pixels.
constexpr size_t kMaxPngChunk = size_t{4} << 20;
constexpr size_t kMaxPngChunkCache = size_t{8} << 20;

// Reads no further than the header. The context refers to the bytes rather than copying them, so
// they must outlive it. The chunk limits are set before any chunk is read.
bool OpenPng(SpngContext& png, std::span<const uint8_t> bytes, spng_ihdr& ihdr, std::string& error)
{
    if (!png.ctx) {
        error = "out of memory";
        return false;
    }
    spng_set_chunk_limits(png.ctx, kMaxPngChunk, kMaxPngChunkCache);
    int rc = spng_set_png_buffer(png.ctx, bytes.data(), bytes.size());
    if (rc == 0)
        rc = spng_get_ihdr(png.ctx, &ihdr);
    if (rc != 0) {
        error = std::string("damaged PNG: ") + spng_strerror(rc);
        return false;
    }
    return true;
}

bool DecodePng(std::span<const uint8_t> bytes, const ImageDecoder::Limits& limits, ImageDecoder::RowOrder order,
               const ImageDecoder::Allocate& allocate, std::string& error)
{
    SpngContext png;
    spng_ihdr ihdr{};
    if (!OpenPng(png, bytes, ihdr, error))
        return false;
    if (!CheckSize("PNG", ihdr.width, ihdr.height, limits, error))
        return false;
    size_t size = 0;
    int rc = spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &size);
    const size_t w = ihdr.width;
    const size_t h = ihdr.height;
    // The caller sizes its buffer from width and height alone, so the decoder's byte count must
    // agree: 256 x 256 needs exactly 262144. With rc at 0 there is no library message, hence the
    // separate text.
    if (rc != 0 || size != w * h * 4) {
        error = std::string("damaged PNG: ") + (rc ? spng_strerror(rc) : "unexpected size");
        return false;
    }
    // The memory stays the caller's: nothing here frees it, even when decoding fails afterwards.
    uint8_t* out = allocate(static_cast<int>(w), static_cast<int>(h));
    if (!out) {
        error = "out of memory";
        return false;
    }
    // SPNG_DECODE_TRNS applies the transparency chunk; without it, palette or colour-key
    // transparency would come out opaque.
    rc = spng_decode_image(png.ctx, out, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (rc != 0) {
        error = std::string("damaged PNG: ") + spng_strerror(rc);
        return false;
    }
    if (order == ImageDecoder::RowOrder::BottomUp) {
        // Rows swapped in place: no second buffer.
        const size_t stride = w * 4;
        // CheckSize has ruled out a height of 0, so h - 1 cannot wrap. With 5 rows, 0 and 4 swap,
        // then 1 and 3, and row 2 stays.
        for (size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out + top * stride, out + (top + 1) * stride, out + bottom * stride);
    }
    return true;
}

// The handle also holds the text of its last error, so it must still be alive when a message is
// built.
struct TurboJpeg {
    tjhandle handle = tjInitDecompress();
    ~TurboJpeg()
    {
        if (handle)
            tjDestroy(handle);
    }
};

bool JpegHeader(TurboJpeg& jpeg, std::span<const uint8_t> bytes, int& w, int& h, std::string& error)
{
    if (!jpeg.handle) {
        error = "out of memory";
        return false;
    }
    // The call requires these two outputs; decoding asks for RGBA whatever they hold.
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                            &subsampling, &colourspace) != 0) {
        error = std::string("damaged JPEG: ") + tjGetErrorStr2(jpeg.handle);
        return false;
    }
    return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, const ImageDecoder::Limits& limits, ImageDecoder::RowOrder order,
                const ImageDecoder::Allocate& allocate, std::string& error)
{
    TurboJpeg jpeg;
    int w = 0;
    int h = 0;
    if (!JpegHeader(jpeg, bytes, w, h, error))
        return false;
    if (!CheckSize("JPEG", w, h, limits, error))
        return false;
    uint8_t* out = allocate(w, h);
    if (!out) {
        error = "out of memory";
        return false;
    }
    // Progressive pictures with an absurd number of scans are refused
    // rather than decoded for minutes.
    int flags = TJFLAG_LIMITSCANS;
    // The library writes the rows in reverse itself, so no swap follows as it does for PNG.
    if (order == ImageDecoder::RowOrder::BottomUp)
        flags |= TJFLAG_BOTTOMUP;
    // A warning means the decoder got through imperfect data, such as a file cut short, and the
    // picture is kept. Other errors fail the decode.
    if (tjDecompress2(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), out, w, w * 4, h,
                      TJPF_RGBA, flags) != 0 &&
        tjGetErrorCode(jpeg.handle) != TJERR_WARNING) {
        error = std::string("damaged JPEG: ") + tjGetErrorStr2(jpeg.handle);
        return false;
    }
    return true;
}

} // namespace

// On failure the buffer from allocate may already be partly written, so its contents count only
// when this returns true.
bool ImageDecoder::Decode(std::span<const uint8_t> bytes, const Limits& limits, RowOrder order,
                          const Allocate& allocate, std::string& error)
{
    error.clear();
    if (bytes.empty()) {
        error = "no bytes";
        return false;
    }
    // Up to this size, 2147483647 bytes, the length fits unsigned long even where that type has 32
    // bits.
    if (bytes.size() > static_cast<size_t>(0x7FFFFFFF)) {
        error = "file too large";
        return false;
    }
    // Covers an allocate callback that throws instead of returning null; exceptions other than
    // bad_alloc pass through to the caller.
    try {
        if (IsPng(bytes))
            return DecodePng(bytes, limits, order, allocate, error);
        if (IsJpeg(bytes))
            return DecodeJpeg(bytes, limits, order, allocate, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
    error = "not a PNG or JPEG picture";
    return false;
}

// Reads the header alone and applies no Limits, so a size reported here may still be refused by
// Decode. Empty input matches neither format and ends at the last error.
bool ImageDecoder::ReadSize(std::span<const uint8_t> bytes, int& width, int& height, std::string& error)
{
    error.clear();
    if (IsPng(bytes)) {
        SpngContext png;
        spng_ihdr ihdr{};
        if (!OpenPng(png, bytes, ihdr, error))
            return false;
        // PNG sizes are unsigned 32-bit; a width of 0x80000000 would turn negative as an int.
        if (ihdr.width > 0x7FFFFFFFu || ihdr.height > 0x7FFFFFFFu) {
            error = "PNG declares a size beyond any limit";
            return false;
        }
        width = static_cast<int>(ihdr.width);
        height = static_cast<int>(ihdr.height);
        return true;
    }
    if (IsJpeg(bytes)) {
        TurboJpeg jpeg;
        return JpegHeader(jpeg, bytes, width, height, error);
    }
    error = "not a PNG or JPEG picture";
    return false;
}

} // namespace engine
