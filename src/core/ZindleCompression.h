#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korvan {

// zstd compression of whole buffers: one standard frame per call, at level
// 20, with the content size recorded in the frame header.
//
// Decompression sizes its output from that header, so it accepts only frames
// that state their content size, and it refuses a content size above the
// caller's cap (64 MiB unless told otherwise): a hostile file cannot make it
// allocate without bound. Every decompression failure throws
// ZindleCompression::Error.
class ZindleCompression {
public:
    static constexpr int COMPRESSION_LEVEL = 20;
    static constexpr uint64_t DEFAULT_MAX_CONTENT_SIZE = uint64_t{64} << 20;

    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // One frame of inBuffer[startIndex, startIndex + length); nullopt when the
    // library fails. Throws std::out_of_range when startIndex or length is
    // negative or the range runs past the buffer.
    static std::optional<std::vector<uint8_t>> Compress(std::span<const uint8_t> inBuffer, int64_t startIndex,
                                                        int64_t length);
    // Compresses the rest of inStream (from its position to its end) and
    // writes the frame to outStream. Throws Error when compression, reading
    // or writing fails.
    static void Compress(std::istream& inStream, std::ostream& outStream);
    // The same with a preset dictionary (the stream is expected at its start).
    static void Compress(std::istream& inStream, std::ostream& outStream, std::span<const uint8_t> dictionary);

    // The content of the single frame that fills inBuffer, as a readable
    // stream positioned at 0.
    static std::istringstream Decompress(std::span<const uint8_t> inBuffer,
                                         uint64_t maxContentSize = DEFAULT_MAX_CONTENT_SIZE);
    static std::vector<uint8_t> DecompressBytes(std::span<const uint8_t> inBuffer,
                                                uint64_t maxContentSize = DEFAULT_MAX_CONTENT_SIZE);
    // The content of the frame that fills the rest of inStream.
    static std::istringstream Decompress(std::istream& inStream, uint64_t maxContentSize = DEFAULT_MAX_CONTENT_SIZE);
    static std::istringstream Decompress(std::istream& inStream, std::span<const uint8_t> dictionary,
                                         uint64_t maxContentSize = DEFAULT_MAX_CONTENT_SIZE);
};

} // namespace korvan
