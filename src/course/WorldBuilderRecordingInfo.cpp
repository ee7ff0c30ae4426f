/*
 * Turns the course record into bytes and back, and checks that the grammars named by its hashes
 * can still be obtained. Both Write overloads build the same byte vector with the Put helpers, and
 * both Read overloads end in the span version, which walks the data with a bounds-checked cursor.
 * The reading order must mirror the writing order, since the fields carry no tags.
 * VerifyRulesCanLoad works on the hashes held at that moment, so it belongs after a read or
 * SetInfo.
 */
#include "course/WorldBuilderRecordingInfo.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ZindleString.h"
#include "core/Global.h"
#include "course/GenerationRules.h"

namespace korvan {
namespace {

void PutUInt16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    // Shifting the unsigned form gives the two's complement bytes for negative seeds too: -1 is
    // written as four 0xFF bytes.
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Seven bits go out per byte, lowest first, with the top bit set while more follow. A length of
// 300 becomes 0xAC 0x02, and an empty string is the single byte 0.
void PutString(std::vector<uint8_t>& out, std::string_view s)
{
    auto length = static_cast<uint32_t>(s.size());
    while (length >= 0x80) {
        out.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), s.begin(), s.end());
}

// Reads from a span, failing (instead of reading past its end) once the data
// runs out.
class Cursor {
public:
    Cursor(std::span<const uint8_t> data, size_t offset) : data_(data), pos_(offset) {}

    bool UInt16(uint16_t& v)
    {
        if (!Has(2))
            return false;
        v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }

    bool Int32(int32_t& v)
    {
        if (!Has(4))
            return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(data_[pos_ + static_cast<size_t>(i)]) << (8 * i);
        v = static_cast<int32_t>(u);
        pos_ += 4;
        return true;
    }

    bool String(std::string& s)
    {
        // A length of at most five 7-bit groups that fits in 31 bits.
        uint32_t length = 0;
        for (int group = 0;; ++group) {
            if (group == 5 || !Has(1))
                return false;
            const uint8_t b = data_[pos_++];
            // The fifth byte carries bits 28 and up, so anything above 0x07 would reach bit 31 or
            // ask for a sixth byte.
            if (group == 4 && b > 0x07)
                return false;
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * group);
            if ((b & 0x80) == 0)
                break;
        }
        if (!Has(length))
            return false;
        s.assign(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        return true;
    }

    size_t Position() const noexcept { return pos_; }

private:
    // The position is compared first because the subtraction is unsigned and would wrap for an
    // offset beyond the end.
    bool Has(size_t n) const noexcept { return pos_ <= data_.size() && data_.size() - pos_ >= n; }

    std::span<const uint8_t> data_;
    size_t pos_;
};

} // namespace

void WorldBuilderRecordingInfo::Write(std::vector<uint8_t>& out) const
{
    PutUInt16(out, SAVE_FILE_VERSION);
    PutInt32(out, seed);
    PutString(out, rulesHash);
    PutString(out, propRulesHash);
}

void WorldBuilderRecordingInfo::Write(BinaryWriter& writer) const
{
    std::vector<uint8_t> record;
    Write(record);
    writer.WriteBytes(record);
}

void WorldBuilderRecordingInfo::Read(BinaryReader& reader)
{
    // Working on a copy of the position means the reader only moves once the whole record has been
    // accepted.
    size_t offset = reader.Position();
    if (!Read(reader.Data(), offset))
        throw BinaryReader::Error("course record ends early or has a malformed hash length");
    reader.Seek(offset);
}

bool WorldBuilderRecordingInfo::Read(std::span<const uint8_t> data, size_t& offset)
{
    Cursor in(data, offset);
    uint16_t version = 0;
    if (!in.UInt16(version))
        return false;
    if (version != 1) {
        offset = in.Position();
        return true;
    }
    // The values are gathered in locals and stored together, so a failure in the second hash
    // cannot leave a new seed beside old hashes.
    int32_t readSeed = 0;
    std::string readRules;
    std::string readProps;
    if (!in.Int32(readSeed) || !in.String(readRules) || !in.String(readProps))
        return false;
    seed = readSeed;
    rulesHash = std::move(readRules);
    propRulesHash = std::move(readProps);
    offset = in.Position();
    return true;
}

void WorldBuilderRecordingInfo::SetInfo(std::string rules, std::string propRules)
{
    rulesHash = std::move(rules);
    propRulesHash = std::move(propRules);
}

bool WorldBuilderRecordingInfo::GetHashValid(std::string_view path, std::string_view hash)
{
    std::string contents;
    std::string fileHash;
    // The cache is tried both when the file gives no hash and when its hash differs from the one
    // asked for.
    if (GenerationRules::GetContentsAndHashOfFile(path, contents, fileHash) && ZindleString::Compare(fileHash, hash))
        return true;
    return GenerationRules::GetContentsOfCachedRules(contents, hash);
}

bool WorldBuilderRecordingInfo::VerifyRulesCanLoad() const
{
    const std::string prefix = Global::ResourcePrefix();
    if (!GetHashValid(prefix + std::string(RulesFilename), rulesHash))
        return false;
    if (propRulesHash.empty())
        return true;
    return GetHashValid(prefix + std::string(PropRulesFilename), propRulesHash);
}

} // namespace korvan
