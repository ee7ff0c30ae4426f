#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Reader of RIFF/WAVE files holding 16-bit PCM in one or two channels.
// Every chunk size is checked against the bytes actually present, so a
// damaged or hostile file gives an error and never reads outside the buffer.
class WavLoader {
public:
    struct Data {
        int channels = 0;
        int sampleRate = 0;
        // Interleaved samples, channels per frame.
        std::vector<int16_t> samples;

        size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    };

    // The decoded file, or nullopt with the reason in *error.
    static std::optional<Data> Parse(const uint8_t* bytes, size_t size, std::string* error = nullptr);
    static std::optional<Data> Parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr)
    {
        return Parse(bytes.data(), bytes.size(), error);
    }

    // A 16-bit PCM file of the given samples (tests and tools).
    static std::vector<uint8_t> Write(const Data& data);
};

} // namespace engine
