#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvan {

// Little-endian writer into a growing byte buffer, the encoding of every
// binary file of the game: fixed-width integers, IEEE floats, and strings as
// a 7-bit-encoded byte length followed by their UTF-8 bytes.
class BinaryWriter {
public:
    void WriteByte(uint8_t v) { bytes_.push_back(v); }
    void WriteBool(bool v) { bytes_.push_back(v ? 1 : 0); }
    void WriteUInt16(uint16_t v) { WriteLittleEndian(v, 2); }
    void WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
    void WriteUInt32(uint32_t v) { WriteLittleEndian(v, 4); }
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt64(uint64_t v) { WriteLittleEndian(v, 8); }
    void WriteInt64(int64_t v) { WriteUInt64(static_cast<uint64_t>(v)); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    void Write7BitEncodedInt(uint32_t v);
    void WriteString(std::string_view s);
    void WriteBytes(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    size_t Position() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    void WriteLittleEndian(uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> bytes_;
};

} // namespace korvan
