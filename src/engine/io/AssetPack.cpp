/*
 * Reads and builds single-file asset containers. Open checks the header and index and keeps just
 * the table of entries, while Read goes back to the file for one asset's bytes. Build writes the
 * same layout that Open expects, so the two must change together.
 */
#include "engine/io/AssetPack.h"

#include <cstring>
#include <fstream>

#include "engine/io/JsonLimits.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {
// Stores the reason if the caller asked for one.
bool Fail(std::string* error, std::string why)
{
    if (error)
        *error = std::move(why);
    return false;
}
} // namespace

std::shared_ptr<const AssetPack> AssetPack::Open(const std::filesystem::path& file, std::string* error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open " + file.string());
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const auto end = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    const size_t magic = std::strlen(MAGIC);
    char head[12] = {};
    // The 8 magic bytes and the 4 length bytes fill head exactly, so a longer MAGIC needs a larger
    // buffer.
    if (end < magic + 4 || !in.read(head, static_cast<std::streamsize>(magic + 4)) ||
        std::memcmp(head, MAGIC, magic) != 0) {
        Fail(error, file.string() + " is not an asset pack");
        return nullptr;
    }
    // The lowest byte comes first in the file, so the loop starts from the last: bytes 16, 2, 0, 0
    // give 2 * 256 + 16 = 528.
    uint32_t indexLength = 0;
    for (int i = 3; i >= 0; --i)
        indexLength = (indexLength << 8) | static_cast<unsigned char>(head[magic + static_cast<size_t>(i)]);
    // Checked before the string is allocated, so a damaged length cannot ask for a huge buffer.
    if (indexLength > MAX_INDEX_BYTES || magic + 4 + indexLength > end) {
        Fail(error, file.string() + ": the pack's index is damaged");
        return nullptr;
    }
    std::string text(indexLength, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(indexLength))) {
        Fail(error, file.string() + ": the pack's index is cut short");
        return nullptr;
    }
    const nlohmann::json index = JsonLimits::Parse(text, 8);
    // The end iterator stands in when the index is not an object, since find is meant for objects;
    // the test below rejects that case first.
    const auto list = index.is_object() ? index.find("entries") : index.end();
    if (!index.is_object() || list == index.end() || !list->is_array() || list->size() > MAX_ENTRIES) {
        Fail(error, file.string() + ": the pack's index is not a list of entries");
        return nullptr;
    }
    auto pack = std::shared_ptr<AssetPack>(new AssetPack());
    pack->file_ = file;
    pack->dataStart_ = magic + 4 + indexLength;
    const uint64_t data = end - pack->dataStart_;
    for (const nlohmann::json& e : *list) {
        const bool shaped = e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("offset") &&
                            e["offset"].is_number_unsigned() && e.contains("size") && e["size"].is_number_unsigned();
        const std::string name = shaped ? e["name"].get<std::string>() : std::string();
        const uint64_t offset = shaped ? e["offset"].get<uint64_t>() : 0;
        const uint64_t size = shaped ? e["size"].get<uint64_t>() : 0;
        // The offset is tested first so that data - offset cannot wrap below zero. With 100 data
        // bytes, offset 90 and size 20 fail because 20 > 10, with no sum that could overflow. A
        // repeated name makes emplace report false and fails the whole pack.
        if (!shaped || !Resources::IsValidPath(name) || offset > data || size > data - offset ||
            !pack->entries_.emplace(name, Entry{offset, size}).second) {
            Fail(error, file.string() + ": the pack's index has a bad entry \"" + name.substr(0, 60) + "\"");
            return nullptr;
        }
    }
    return pack;
}

std::vector<uint8_t> AssetPack::Build(const std::map<std::string, std::vector<uint8_t>>& assets)
{
    nlohmann::json entries = nlohmann::json::array();
    // Offsets count from the end of the index, so they do not depend on its length: assets of 5
    // and 3 bytes get offsets 0 and 5.
    uint64_t offset = 0;
    for (const auto& [name, bytes] : assets) {
        entries.push_back({{"name", name}, {"offset", offset}, {"size", bytes.size()}});
        offset += bytes.size();
    }
    const std::string index = nlohmann::json{{"entries", entries}}.dump();
    std::vector<uint8_t> out(MAGIC, MAGIC + std::strlen(MAGIC));
    const auto length = static_cast<uint32_t>(index.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    out.insert(out.end(), index.begin(), index.end());
    // The same map is walked in the same order as above, which is what makes the recorded offsets
    // true.
    for (const auto& [name, bytes] : assets)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<std::string> AssetPack::Names() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_)
        names.push_back(name);
    return names;
}

// Opens the file afresh on each call, so reads share no stream position. An asset of size zero
// gives an empty vector, which differs from no value.
std::optional<std::vector<uint8_t>> AssetPack::Read(std::string_view name) const
{
    auto it = entries_.find(name);
    if (it == entries_.end())
        return std::nullopt;
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(static_cast<std::streamoff>(dataStart_ + it->second.offset));
    std::vector<uint8_t> bytes(static_cast<size_t>(it->second.size));
    // A read that comes up short, as when the file has been truncated since Open, gives no value
    // rather than partial bytes.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> AssetPack::ReadText(std::string_view name) const
{
    auto bytes = Read(name);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace engine
