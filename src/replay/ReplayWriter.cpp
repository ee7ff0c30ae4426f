/*
 * Appends replay values to a growing byte buffer, lowest byte first, in the encodings that the
 * reader's matching methods take apart.
 */
#include "replay/ReplayWriter.h"

#include <bit>
#include <cstring>

namespace korvan {

void ReplayWriter::WriteUInt16(uint16_t v)
{
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ReplayWriter::WriteUInt32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ReplayWriter::WriteFloat(float v)
{
    WriteUInt32(std::bit_cast<uint32_t>(v));
}

void ReplayWriter::WriteVector3(const glm::vec3& v)
{
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void ReplayWriter::Write7BitEncodedInt(uint32_t v)
{
    // While more than seven bits remain, the low seven go out with the high bit set: 300 is
    // written as AC, then 02.
    while (v >= 0x80) {
        bytes_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<uint8_t>(v));
}

void ReplayWriter::WriteString(std::string_view s)
{
    Write7BitEncodedInt(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

// No length goes in front, so whoever reads the bytes back has to know their count.
void ReplayWriter::WriteBytes(std::span<const uint8_t> data)
{
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

} // namespace korvan
