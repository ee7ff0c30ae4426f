#include "shop/Costume.h"

#include <utility>

namespace korvan {

namespace {

// CrashEffect::Type by name.
constexpr std::pair<const char*, int32_t> CRASH_EFFECTS[] = {
    {"None", -1}, {"HamsterBall", 0}, {"LowGravity", 1}, {"RocketPack", 2}, {"BombBoost", 3},
};

} // namespace

std::string Costume::Data::ModelFolder() const
{
    return folderName + "/" + std::string(CharacterDataSet::CharacterName(character));
}

void Costume::Data::Read(const nlohmann::ordered_json& entry)
{
    GameItemLoadable::Read(entry);
    if (auto it = entry.find("character"); it != entry.end()) {
        auto parsed = CharacterDataSet::ParseCharacter(*it);
        if (!parsed)
            throw DataSetError("field \"character\": expected \"Zuda\", \"Minty\", \"Unnamed\" or 0 to 2, got " +
                               it->dump());
        character = *parsed;
    }
    ReadField(entry, "folderName", folderName);
    ReadField(entry, "winnable", winnable);
    if (auto it = entry.find("crashEffect"); it != entry.end()) {
        bool known = false;
        for (const auto& [name, value] : CRASH_EFFECTS) {
            if ((it->is_string() && it->get<std::string>() == name) ||
                (it->is_number_integer() && it->get<int64_t>() == value)) {
                crashEffect = value;
                known = true;
                break;
            }
        }
        if (!known)
            throw DataSetError("field \"crashEffect\": expected a crash effect name or -1 to 3, got " + it->dump());
    }
}

} // namespace korvan
