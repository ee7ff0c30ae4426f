#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace korvan {

// Little-endian writer into a growing byte buffer: the writer every part of a
// replay file is written with (header, body tracks, footer).
class ReplayWriter {
public:
    // A value that the file format cannot hold; the save that wrote it fails.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    void WriteByte(uint8_t v) { bytes_.push_back(v); }
    void WriteBool(bool v) { bytes_.push_back(v ? 1 : 0); }
    void WriteUInt16(uint16_t v);
    void WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
    void WriteUInt32(uint32_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteFloat(float v);
    // Three floats, x, y, z.
    void WriteVector3(const glm::vec3& v);
    // A length in the 7-bit variable-length form, then the UTF-8 bytes.
    void WriteString(std::string_view s);
    void Write7BitEncodedInt(uint32_t v);
    void WriteBytes(std::span<const uint8_t> data);

    size_t Position() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace korvan
