/*
 * Reads numbers, strings and raw bytes in sequence from a block of memory, throwing Error on bad
 * input. Reads pass through Require before touching the data, so none runs past the end.
 */
#include "core/BinaryReader.h"

#include <algorithm>
#include <bit>

namespace korvan {

void BinaryReader::Require(size_t count, size_t itemSize) const
{
    // Dividing avoids the overflow that count * itemSize could cause. With 10 bytes left and items
    // of 4, a count of 2 passes and 3 throws.
    if (itemSize != 0 && count > Remaining() / itemSize)
        throw Error("data ends early");
}

uint64_t BinaryReader::ReadLittleEndian(int size)
{
    Require(static_cast<size_t>(size));
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<uint64_t>(data_[pos_ + static_cast<size_t>(i)]) << (8 * i);
    pos_ += static_cast<size_t>(size);
    return v;
}

uint8_t BinaryReader::ReadByte()
{
    Require(1);
    return data_[pos_++];
}

float BinaryReader::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt32());
}

double BinaryReader::ReadDouble()
{
    return std::bit_cast<double>(ReadUInt64());
}

uint32_t BinaryReader::Read7BitEncodedInt()
{
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = ReadByte();
        // The fifth byte can supply only bits 28 to 31. Smaller numbers end sooner: 0xAC 0x02
        // gives 44 + (2 << 7) = 300.
        if (shift == 28 && b > 0x0F)
            throw Error("bad 7-bit encoded number");
        result |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return result;
    }
    throw Error("bad 7-bit encoded number");
}

std::string BinaryReader::ReadString(size_t maxLength)
{
    uint32_t length = Read7BitEncodedInt();
    if (length > maxLength)
        throw Error("string too long");
    auto bytes = ReadBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

std::span<const uint8_t> BinaryReader::ReadBytes(size_t count)
{
    Require(count);
    // A view into the reader's data, not a copy, so it must not outlive that data.
    auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

void BinaryReader::ReadInto(std::span<uint8_t> out)
{
    auto bytes = ReadBytes(out.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

void BinaryReader::Seek(size_t pos)
{
    // The end itself is a valid position.
    if (pos > data_.size())
        throw Error("seek beyond the end");
    pos_ = pos;
}

} // namespace korvan
