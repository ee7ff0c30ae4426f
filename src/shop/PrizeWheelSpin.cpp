#include "shop/PrizeWheelSpin.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/GameData.h"
#include "engine/base/SeededRandom.h"

namespace korvan {

namespace {
constexpr uint32_t MAGIC = 0x3153574B; // "KWS1"
constexpr const char* PART_NAMES[] = {"Head", "Torso", "Legs", "Feet"};
} // namespace

std::filesystem::path PrizeWheelSpin::FilePath()
{
    return GameData::GetSaveGamePath() / FILE_NAME;
}

std::vector<uint8_t> PrizeWheelSpin::Serialize() const
{
    BinaryWriter w;
    w.WriteUInt32(MAGIC);
    w.WriteInt32(static_cast<int32_t>(wheel));
    w.WriteFloat(restingAngle);
    w.WriteInt32(price);
    w.WriteInt32(seed);
    w.WriteInt32(spentAfter);
    return w.TakeBytes();
}

std::optional<PrizeWheelSpin> PrizeWheelSpin::Parse(std::span<const uint8_t> bytes)
{
    try {
        BinaryReader r(bytes);
        if (r.ReadUInt32() != MAGIC)
            return std::nullopt;
        PrizeWheelSpin spin;
        const int32_t wheel = r.ReadInt32();
        if (wheel != 0 && wheel != 1)
            return std::nullopt;
        spin.wheel = static_cast<Wheel>(wheel);
        spin.restingAngle = r.ReadFloat();
        spin.price = r.ReadInt32();
        spin.seed = r.ReadInt32();
        spin.spentAfter = r.ReadInt32();
        if (spin.price != PriceOf(spin.wheel) || !std::isfinite(spin.restingAngle))
            return std::nullopt;
        return spin;
    } catch (const BinaryReader::Error&) {
        return std::nullopt;
    }
}

void PrizeWheelSpin::Clear()
{
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
}

bool PrizeWheelSpin::Begin()
{
    if (!GameData::IsLoaded() || GameData::GetCoinValue() < price)
        return false;
    spentAfter = static_cast<int32_t>(static_cast<uint32_t>(GameData::current->coinsSpentPrizes) +
                                      static_cast<uint32_t>(price));
    const std::filesystem::path path = FilePath();
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> bytes = Serialize();
        if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
        return false;
    GameData::SpendCoinsOnPrize(price);
    GameData::Save();
    return true;
}

std::optional<PrizeWheelSpin> PrizeWheelSpin::Pending()
{
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    char c;
    // The record is 24 bytes; anything much longer is not ours.
    while (bytes.size() < 64 && in.get(c))
        bytes.push_back(static_cast<uint8_t>(c));
    auto spin = Parse(bytes);
    if (!spin) {
        Clear();
        return std::nullopt;
    }
    if (GameData::IsLoaded() && GameData::current->coinsSpentPrizes != spin->spentAfter) {
        // The game stopped between the record and the charge's save.
        GameData::SpendCoinsOnPrize(spin->price);
        GameData::Save();
    }
    return spin;
}

std::optional<PrizeWheelSpin::Outcome> PrizeWheelSpin::Draw(const std::string& id, int32_t seed)
{
    engine::SeededRandom random(seed);
    Outcome outcome;
    if (auto type = ItemPrize::ParseType(id)) {
        auto prize = ItemPrize::Get(static_cast<int32_t>(*type), random);
        if (!prize)
            return std::nullopt;
        outcome.caption = prize->label;
        outcome.onEquip = prize->onEquip;
        outcome.prizes.push_back(std::move(*prize));
        return outcome;
    }
    if (id == "BoardCombo") {
        for (int32_t part = 0; part < 3; ++part) {
            auto prize = ItemPrize::Get(static_cast<int32_t>(ItemPrize::BoardPartToItemType(part)), random);
            if (prize)
                outcome.prizes.push_back(std::move(*prize));
        }
        if (outcome.prizes.empty())
            return std::nullopt;
        outcome.caption = "Board Combo";
        std::vector<std::function<void()>> equips;
        for (const ItemPrize& p : outcome.prizes)
            equips.push_back(p.onEquip);
        outcome.onEquip = [equips] {
            for (const auto& e : equips)
                e();
        };
        return outcome;
    }
    if (id == "CostumePart") {
        const int32_t part = random.Next(0, 4);
        auto prize = ItemPrize::Get(static_cast<int32_t>(ItemPrize::CostumePartToItemType(part)), random);
        if (!prize)
            return std::nullopt;
        prize->renderID = PART_NAMES[part];
        outcome.caption = "Costume Part";
        outcome.onEquip = prize->onEquip;
        outcome.prizes.push_back(std::move(*prize));
        return outcome;
    }
    return std::nullopt;
}

std::optional<PrizeWheelSpin::Outcome> PrizeWheelSpin::Complete(const std::string& segmentId) const
{
    auto outcome = Draw(segmentId, seed);
    if (!outcome)
        GameData::SpendCoinsOnPrize(-price); // nothing to win there: the spin is given back
    GameData::Save();
    Clear();
    return outcome;
}

} // namespace korvan
