/*
 * Decodes replay values from a byte buffer at a cursor that each read moves forward. Reads check
 * the bytes left through Require before they touch the data, and numbers are built lowest byte
 * first, whatever the host's byte order.
 */
#include "replay/ReplayReader.h"

#include <bit>

namespace korvan {

void ReplayReader::Require(size_t count, size_t itemSize) const
{
    // Dividing avoids the overflow that count * itemSize could have. With 11 bytes left, 3 items
    // of 4 bytes fail, since 11 / 4 is 2.
    if (itemSize != 0 && count > Remaining() / itemSize)
        throw Error("replay data ends early");
}

uint8_t ReplayReader::ReadByte()
{
    Require(1, 1);
    return data_[pos_++];
}

uint16_t ReplayReader::ReadUInt16()
{
    Require(1, 2);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ReplayReader::ReadUInt32()
{
    Require(1, 4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

float ReplayReader::ReadFloat()
{
    return std::bit_cast<float>(ReadUInt32());
}

glm::vec3 ReplayReader::ReadVector3()
{
    glm::vec3 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

// Each byte carries seven bits, lowest group first, and its high bit says that more follow: AC 02
// gives 44 + (2 << 7) = 300.
uint32_t ReplayReader::Read7BitEncodedInt()
{
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = ReadByte();
        // The fifth byte has room for just the top four of 32 bits, so a larger value or a further
        // continuation bit is refused.
        if (shift == 28 && b > 0x0F)
            throw Error("bad length in replay data");
        result |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return result;
    }
    throw Error("bad length in replay data");
}

std::string ReplayReader::ReadString()
{
    uint32_t length = Read7BitEncodedInt();
    auto bytes = ReadBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

// The span points into the reader's own data without a copy, so it must not outlive that buffer.
std::span<const uint8_t> ReplayReader::ReadBytes(size_t count)
{
    Require(count, 1);
    auto result = data_.subspan(pos_, count);
    pos_ += count;
    return result;
}

void ReplayReader::Seek(size_t pos)
{
    if (pos > data_.size())
        throw Error("seek past the end of replay data");
    pos_ = pos;
}

} // namespace korvan
