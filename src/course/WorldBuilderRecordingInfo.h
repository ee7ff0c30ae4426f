#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

class BinaryReader;
class BinaryWriter;

// The course record a replay carries in its header: the course seed and the
// rules hashes of the course and prop grammars the run was played with, so
// that the same course can be rebuilt.
//
// Layout, little-endian: u16 version (1), i32 seed, then each hash as a
// 7-bit-encoded byte length followed by its UTF-8 bytes. With two 32-digit
// hashes the record is 72 bytes.
class WorldBuilderRecordingInfo {
public:
    static constexpr uint16_t SAVE_FILE_VERSION = 1;
    // The grammar resources under the resource root.
    static constexpr std::string_view RulesFilename = "rules";
    static constexpr std::string_view PropRulesFilename = "prop_rules";

    int32_t seed = 0;
    std::string rulesHash;
    std::string propRulesHash;

    // Appends the record (version 1) to out.
    void Write(std::vector<uint8_t>& out) const;
    void Write(BinaryWriter& writer) const;

    // Reads a record from data at offset and moves offset past what it read.
    // Version 1 fills seed and both hashes; another version is read no further
    // than its version number and leaves the fields as they were (the record
    // then fails VerifyRulesCanLoad). Data that ends inside the record, or a
    // malformed length, gives false with the fields and offset untouched.
    bool Read(std::span<const uint8_t> data, size_t& offset);
    // The same from the reader's position, which moves past the record; data
    // that ends inside the record, or a malformed length, throws
    // BinaryReader::Error with the fields and the position untouched.
    void Read(BinaryReader& reader);

    void SetInfo(std::string rulesHash, std::string propRulesHash);

    // True when the packaged text at path has the rules hash hash, or the
    // cache of older rules texts holds a usable text with it.
    static bool GetHashValid(std::string_view path, std::string_view hash);

    // Whether both grammars can be loaded with the recorded hashes: the course
    // rules must be; an empty prop rules hash (records made before the prop
    // rules were recorded) is accepted.
    bool VerifyRulesCanLoad() const;
};

} // namespace korvan
