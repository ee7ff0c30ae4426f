#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace korvan {

// Little-endian reader over a byte span, the counterpart of BinaryWriter.
// Reading past the end, or a malformed string length, throws
// BinaryReader::Error, which the file readers catch and turn into a failed
// load; the reader never reads outside its span.
class BinaryReader {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit BinaryReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadLittleEndian(2)); }
    int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
    uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadLittleEndian(4)); }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint64_t ReadUInt64() { return ReadLittleEndian(8); }
    int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
    float ReadFloat();
    double ReadDouble();
    uint32_t Read7BitEncodedInt();
    // A string of at most maxLength bytes (longer lengths are an error).
    std::string ReadString(size_t maxLength = 1u << 20);
    // Exactly count bytes.
    std::span<const uint8_t> ReadBytes(size_t count);
    // Exactly out.size() bytes into out.
    void ReadInto(std::span<uint8_t> out);

    // Throws unless count items of itemSize bytes remain.
    void Require(size_t count, size_t itemSize = 1) const;
    std::span<const uint8_t> Data() const { return data_; }
    size_t Position() const { return pos_; }
    size_t Length() const { return data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }
    void Seek(size_t pos);

private:
    uint64_t ReadLittleEndian(int size);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

} // namespace korvan
