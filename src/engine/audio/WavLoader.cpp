/*
 * Converts between WAV bytes and 16-bit samples in memory. Parse checks the header, walks the
 * chunks while noting the format and where the samples lie, and copies the samples only after the
 * whole walk has succeeded. Write produces the plain 44-byte header followed by the samples, in a
 * layout that Parse reads. Numbers are assembled byte by byte, so the result does not depend on
 * the machine's byte order or on alignment.
 */
#include "engine/audio/WavLoader.h"

#include <cstring>

namespace engine {

namespace {
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int MAX_SAMPLE_RATE = 384000;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Lets each check report and leave in one statement; the reason is dropped when the caller passed
// no string.
std::optional<WavLoader::Data> Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}
} // namespace

std::optional<WavLoader::Data> WavLoader::Parse(const uint8_t* bytes, size_t size, std::string* error)
{
    if (!bytes || size < 12)
        return Fail(error, "not a WAV file: too short");
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a WAV file: missing RIFF/WAVE header");

    // The RIFF size may claim less than the buffer (trailing bytes are
    // ignored) but never more.
    const uint64_t riffSize = U32(bytes + 4);
    // The size field leaves out the 8 bytes of tag and size before it, so a 52-byte file stores
    // 44. Holding it in 64 bits keeps the addition from wrapping near the 32-bit limit.
    if (riffSize < 4 || riffSize + 8 > size)
        return Fail(error, "damaged WAV file: RIFF size exceeds the file");
    const size_t end = static_cast<size_t>(riffSize + 8);

    bool haveFormat = false;
    uint16_t channels = 0, bitsPerSample = 0, blockAlign = 0;
    uint32_t sampleRate = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;

    size_t pos = 12;
    // For a plain file with 8 data bytes, the format chunk starts at 12 with its body at 20, the
    // data chunk at 36 with its body at 44, and the walk ends at 52. Chunks with other tags are
    // stepped over.
    while (pos < end) {
        if (end - pos < 8)
            return Fail(error, "damaged WAV file: truncated chunk header");
        const uint8_t* chunk = bytes + pos;
        const uint64_t chunkSize = U32(chunk + 4);
        const size_t body = pos + 8;
        // Compared by subtraction: the header check above guarantees that body is not past end, so
        // nothing can wrap.
        if (chunkSize > end - body)
            return Fail(error, "damaged WAV file: chunk size exceeds the file");

        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat)
                return Fail(error, "damaged WAV file: two format chunks");
            if (chunkSize < 16)
                return Fail(error, "damaged WAV file: format chunk too small");
            const uint8_t* f = bytes + body;
            uint16_t format = U16(f);
            channels = U16(f + 2);
            sampleRate = U32(f + 4);
            blockAlign = U16(f + 12);
            bitsPerSample = U16(f + 14);
            if (format == FORMAT_EXTENSIBLE) {
                // The sub-format GUID starts with the plain format code.
                if (chunkSize < 40)
                    return Fail(error, "damaged WAV file: extensible format chunk too small");
                format = U16(f + 24);
            }
            if (format != FORMAT_PCM)
                return Fail(error, "unsupported WAV file: not PCM");
            if (bitsPerSample != 16)
                return Fail(error, "unsupported WAV file: only 16-bit samples are read");
            if (channels != 1 && channels != 2)
                return Fail(error, "unsupported WAV file: only mono and stereo are read");
            // The upper bound also ensures that the later cast to int keeps the value.
            if (sampleRate == 0 || sampleRate > MAX_SAMPLE_RATE)
                return Fail(error, "damaged WAV file: bad sample rate");
            // A frame holds one 2-byte sample per channel, so mono needs 2 and stereo 4.
            if (blockAlign != channels * 2)
                return Fail(error, "damaged WAV file: block alignment does not match the format");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // pcm doubles as the "seen" flag; it is set even for an empty data chunk, which
            // therefore parses to zero samples.
            if (pcm)
                return Fail(error, "damaged WAV file: two data chunks");
            pcm = bytes + body;
            pcmSize = static_cast<size_t>(chunkSize);
        }

        // Chunks are padded to an even size; a missing pad byte at the very
        // end is tolerated.
        size_t next = body + static_cast<size_t>(chunkSize);
        // A 3-byte body at 44 ends at 47, so the next chunk starts at 48.
        if ((chunkSize & 1) != 0 && next < end)
            ++next;
        pos = next;
    }

    if (!haveFormat)
        return Fail(error, "damaged WAV file: no format chunk");
    if (!pcm)
        return Fail(error, "damaged WAV file: no data chunk");
    // Checked after the walk because the data chunk may come before the format chunk. The format
    // checks leave blockAlign at 2 or 4, so the division is never by zero.
    if (pcmSize % blockAlign != 0)
        return Fail(error, "damaged WAV file: data size is not a whole number of frames");

    Data data;
    data.channels = channels;
    data.sampleRate = static_cast<int>(sampleRate);
    data.samples.resize(pcmSize / 2);
    // The cast restores the sign: bytes FF FF read as 65535 and become -1.
    for (size_t i = 0; i < data.samples.size(); ++i)
        data.samples[i] = static_cast<int16_t>(U16(pcm + 2 * i));
    return data;
}

// Does not check its input: Parse accepts the result only if the channels and rate are ones it
// reads. Samples take 2 bytes each, so the data size is even and needs no pad byte.
std::vector<uint8_t> WavLoader::Write(const Data& data)
{
    const uint32_t dataBytes = static_cast<uint32_t>(data.samples.size() * 2);
    const uint16_t channels = static_cast<uint16_t>(data.channels);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // 36 is the 4-byte WAVE tag, the 24-byte format chunk and the 8-byte data header.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, FORMAT_PCM);
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(data.sampleRate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    Put32(out, static_cast<uint32_t>(data.sampleRate) * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : data.samples)
        Put16(out, static_cast<uint16_t>(s));
    return out;
}

} // namespace engine
