#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include <glm/vec3.hpp>

namespace korvan {

// Little-endian reader over a byte span (the reader does not own the bytes).
// Reading past the end, or a length or count that does not fit the data left,
// throws ReplayReader::Error; the replay loaders turn that into a failed load.
class ReplayReader {
public:
    // A read past the end of the data or a value that cannot be what it claims.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit ReplayReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    uint16_t ReadUInt16();
    int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    float ReadFloat();
    glm::vec3 ReadVector3();
    // Length in the 7-bit variable-length form (at most 5 bytes, at most the
    // bytes left), then that many bytes taken as UTF-8.
    std::string ReadString();
    uint32_t Read7BitEncodedInt();
    std::span<const uint8_t> ReadBytes(size_t count);

    // Throws unless at least count items of itemSize bytes are left, so a
    // count read from a file is checked before anything is sized from it.
    void Require(size_t count, size_t itemSize) const;

    std::span<const uint8_t> Data() const { return data_; }
    size_t Position() const { return pos_; }
    size_t Length() const { return data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }
    void Seek(size_t pos);

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

} // namespace korvan
