/*
 * Turns floats, 7-bit lengths and strings into bytes on top of the header's fixed-width writers.
 */
#include "core/BinaryWriter.h"

#include <bit>

namespace korvan {

void BinaryWriter::WriteFloat(float v)
{
    WriteUInt32(std::bit_cast<uint32_t>(v));
}

void BinaryWriter::WriteDouble(double v)
{
    WriteUInt64(std::bit_cast<uint64_t>(v));
}

void BinaryWriter::Write7BitEncodedInt(uint32_t v)
{
    // 300 becomes AC 02: its low seven bits with the high bit set, then 2.
    while (v >= 0x80) {
        bytes_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<uint8_t>(v));
}

void BinaryWriter::WriteString(std::string_view s)
{
    Write7BitEncodedInt(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

} // namespace korvan
