/*
 * Carries a paid spin through a record on disk, so that a stop at any stage can be picked up at
 * the next start. Begin writes the record before it charges, Pending reads it back and makes up a
 * charge that was not saved, and Complete grants the prize and removes the record last.
 * ResumePending chains the last two and leaves the result in a static slot for TakeResumed. The
 * order of writes, saves and removal is what keeps the steps repeatable.
 */
#include "shop/PrizeWheelSpin.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/GameData.h"
#include "core/Persist.h"
#include "engine/base/SeededRandom.h"

namespace korvan {

namespace {
constexpr uint32_t MAGIC_V1 = 0x3153574B; // "KWS1"
constexpr uint32_t MAGIC = 0x3253574B;    // "KWS2": with the resting segment
// Holds one result between ResumePending and TakeResumed; a further successful resume replaces it.
std::optional<PrizeWheelSpin::Resumed> resumed;
constexpr const char* PART_NAMES[] = {"Head", "Torso", "Legs", "Feet"};
} // namespace

std::filesystem::path PrizeWheelSpin::FilePath()
{
    return GameData::GetSaveGamePath() / FILE_NAME;
}

std::vector<uint8_t> PrizeWheelSpin::Serialize() const
{
    BinaryWriter w;
    // Parse reads the fields in exactly this order, so a change of layout needs a new magic number
    // and a branch there.
    w.WriteUInt32(MAGIC);
    w.WriteInt32(static_cast<int32_t>(wheel));
    w.WriteFloat(restingAngle);
    w.WriteInt32(price);
    w.WriteInt32(seed);
    w.WriteInt32(spentAfter);
    w.WriteString(segmentId);
    w.WriteString(restingSegment);
    w.WriteInt32(static_cast<int32_t>(granted.size()));
    for (const auto& [type, index] : granted) {
        w.WriteInt32(type);
        w.WriteInt32(index);
    }
    return w.TakeBytes();
}

std::optional<PrizeWheelSpin> PrizeWheelSpin::Parse(std::span<const uint8_t> bytes)
{
    try {
        BinaryReader r(bytes);
        const uint32_t magic = r.ReadUInt32();
        if (magic != MAGIC && magic != MAGIC_V1)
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
        spin.segmentId = r.ReadString(64);
        // Older records lack this field and leave it empty, which makes ResumePending decline them
        // and keep the file.
        if (magic == MAGIC)
            spin.restingSegment = r.ReadString(64);
        const int32_t count = r.ReadInt32();
        // Checked before the loop, so a damaged count cannot drive up to two billion reads.
        if (count < 0 || count > MAX_GRANTED)
            return std::nullopt;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t type = r.ReadInt32();
            const int32_t index = r.ReadInt32();
            spin.granted.emplace_back(type, index);
        }
        // The price is later charged or refunded as it stands, so it must match the wheel: 150 for
        // Costume, 500 for Board. A NaN or infinite angle also rejects the record.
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
    if (!GameData::IsLoaded() || GameData::GetTotalCoinCount() < price)
        return false;
    // Added as unsigned so that an overflow wraps instead of being undefined. With 1000 spent and
    // a price of 150 the record holds 1150.
    spentAfter = static_cast<int32_t>(static_cast<uint32_t>(GameData::current->coinsSpentPrizes) +
                                      static_cast<uint32_t>(price));
    // The record comes before the charge: a stop between them leaves 1000 on the save against 1150
    // here, which Pending settles. The other order could take the coins and leave no spin to
    // resume.
    if (!Write())
        return false;
    GameData::SpendCoinsOnPrize(price);
    GameData::Save();
    return true;
}

bool PrizeWheelSpin::Write() const
{
    const std::filesystem::path path = FilePath();
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        // Written to a temporary file and renamed over the record, so a failed write leaves the
        // previous record in place. The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> bytes = Serialize();
        if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

std::optional<PrizeWheelSpin> PrizeWheelSpin::Pending()
{
    std::ifstream in(FilePath(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    char c;
    // The record is under 200 bytes; anything longer is not ours.
    while (bytes.size() < 256 && in.get(c))
        bytes.push_back(static_cast<uint8_t>(c));
    auto spin = Parse(bytes);
    if (!spin) {
        // An unreadable record is deleted, so it is not met again at each start.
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

bool PrizeWheelSpin::ResumePending()
{
    auto spin = Pending();
    // A record without a segment name stays on disk, although Pending may already have settled its
    // charge.
    if (!spin || spin->restingSegment.empty())
        return false;
    Resumed done{*spin, spin->Complete(spin->restingSegment)};
    resumed = std::move(done);
    // True also when the outcome is a refund; the caller sees that from the empty outcome.
    return true;
}

std::optional<PrizeWheelSpin::Resumed> PrizeWheelSpin::TakeResumed()
{
    auto taken = std::move(resumed);
    // Moving from an optional leaves it engaged, so without this reset a second call would hand
    // over a hollow result.
    resumed.reset();
    return taken;
}

std::optional<PrizeWheelSpin::Outcome> PrizeWheelSpin::Draw(const std::string& id, int32_t seed)
{
    // One generator serves the whole draw, in a fixed order. Adding or reordering calls on it
    // would change what a recorded seed gives.
    engine::SeededRandom random(seed);
    std::vector<ItemPrize> prizes;
    if (auto type = ItemPrize::ParseType(id)) {
        if (auto prize = ItemPrize::Get(static_cast<int32_t>(*type), random))
            prizes.push_back(std::move(*prize));
    } else if (id == "BoardCombo") {
        for (int32_t part = 0; part < 3; ++part)
            if (auto prize = ItemPrize::Get(static_cast<int32_t>(ItemPrize::BoardPartToItemType(part)), random))
                prizes.push_back(std::move(*prize));
    } else if (id == "CostumePart") {
        // The number also indexes PART_NAMES, so it must stay within 0 to 3.
        const int32_t part = random.Next(0, 4);
        if (auto prize = ItemPrize::Get(static_cast<int32_t>(ItemPrize::CostumePartToItemType(part)), random)) {
            prize->renderID = PART_NAMES[part];
            prizes.push_back(std::move(*prize));
        }
    }
    // A combo with some parts missing still counts; nothing is returned only when no part gave a
    // prize.
    if (prizes.empty())
        return std::nullopt;
    return Describe(id, std::move(prizes));
}

PrizeWheelSpin::Outcome PrizeWheelSpin::Describe(const std::string& segmentId, std::vector<ItemPrize> prizes)
{
    Outcome outcome;
    if (segmentId == "BoardCombo")
        outcome.caption = "Board Combo";
    else if (segmentId == "CostumePart")
        outcome.caption = "Costume Part";
    else if (!prizes.empty())
        outcome.caption = prizes.front().label;
    // The actions are copied out before the prizes are moved, and the closure owns its copies, so
    // it stays usable apart from the outcome.
    std::vector<std::function<void()>> equips;
    for (const ItemPrize& p : prizes)
        equips.push_back(p.onEquip);
    outcome.onEquip = [equips] {
        for (const auto& e : equips)
            if (e)
                e();
    };
    outcome.prizes = std::move(prizes);
    return outcome;
}

std::optional<PrizeWheelSpin::Outcome> PrizeWheelSpin::Complete(const std::string& id) const
{
    std::optional<Outcome> outcome;
    // The stored items are reused only for the segment they were drawn for; another id leads to a
    // new draw with the same seed.
    if (!granted.empty() && segmentId == id) {
        // Drawn before the game stopped: the same items again.
        std::vector<ItemPrize> prizes;
        for (const auto& [type, index] : granted)
            if (auto prize = ItemPrize::Grant(type, index))
                prizes.push_back(std::move(*prize));
        if (!prizes.empty())
            outcome = Describe(id, std::move(prizes));
    } else {
        outcome = Draw(id, seed);
        if (outcome) {
            // This method is const, so a copy takes the drawn items and replaces the record before
            // the save. A repeat after a stop then grants these items by type and index instead of
            // drawing.
            PrizeWheelSpin drawn = *this;
            drawn.segmentId = id;
            drawn.granted.clear();
            for (const ItemPrize& p : outcome->prizes)
                drawn.granted.emplace_back(static_cast<int32_t>(p.type), p.itemIndex);
            drawn.Write();
        }
    }
    if (!outcome)
        GameData::SpendCoinsOnPrize(-price); // nothing to win there: the spin is given back
    GameData::Save();
    // The record goes only once the grant is on disk.
    Persist::Flush();
    Clear();
    return outcome;
}

} // namespace korvan
