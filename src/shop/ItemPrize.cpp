#include "shop/ItemPrize.h"

#include <vector>

#include "core/GameData.h"
#include "engine/base/SeededRandom.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

namespace {

constexpr const char* PART_NAMES[] = {"Head", "Torso", "Legs", "Feet"};
constexpr const char* BOARD_PART_NAMES[] = {"Deck", "Trucks", "Graphic"};

template <class T>
const T* Pick(const std::vector<const T*>& pool, engine::SeededRandom& random)
{
    if (pool.empty())
        return nullptr;
    return pool[static_cast<size_t>(random.Next(0, static_cast<int32_t>(pool.size())))];
}

template <class T>
ItemPrize Prize(ItemPrize::Type type, const T& entry, std::string renderID)
{
    ItemPrize prize;
    prize.type = type;
    prize.itemId = entry.ID;
    prize.label = entry.label;
    prize.itemIndex = entry.index;
    prize.renderID = std::move(renderID);
    return prize;
}

std::optional<ItemPrize> CostumePrize(ItemPrize::Type type, engine::SeededRandom& random)
{
    const CostumeDataSet* set = CostumeDataSet::instance();
    if (!set)
        return std::nullopt;
    const bool whole = type == ItemPrize::Type::CostumeSet;
    const int32_t part = whole ? -1 : ItemPrize::ItemTypeToCostumePart(type);
    const Costume::Data* entry = Pick(set->GetWinnableItems(part), random);
    if (!entry)
        return std::nullopt;
    ItemPrize prize = Prize(type, *entry, whole ? "Costume" : PART_NAMES[part]);
    const int32_t index = entry->index;
    const int32_t character = entry->characterIndex();
    if (whole) {
        GameData::SetCostumeUnlocked(index);
        prize.onEquip = [index, character] {
            GameData::SetCharacter(character);
            GameData::SetCostume(index);
        };
    } else {
        GameData::SetCostumePartUnlocked(index, part);
        prize.onEquip = [index, character, part] {
            GameData::SetCharacter(character);
            GameData::SetCostumeForPart(index, part);
        };
    }
    return prize;
}

template <class Set>
std::optional<ItemPrize> BoardPartPrize(ItemPrize::Type type, const Set* set, engine::SeededRandom& random)
{
    if (!set)
        return std::nullopt;
    const auto* entry = Pick(set->GetWinnableItems(), random);
    if (!entry)
        return std::nullopt;
    const int32_t part = ItemPrize::ItemTypeToBoardPart(type);
    ItemPrize prize = Prize(type, *entry, BOARD_PART_NAMES[part]);
    const int32_t index = entry->index;
    GameData::SetBoardPartUnlocked(index, part);
    prize.onEquip = [index, part] { GameData::SetBoardPart(index, part); };
    return prize;
}

} // namespace

std::optional<ItemPrize::Type> ItemPrize::ParseType(std::string_view name)
{
    for (int32_t i = 0; i < TYPE_COUNT; ++i)
        if (name == TYPE_NAMES[i])
            return static_cast<Type>(i);
    return std::nullopt;
}

std::optional<ItemPrize> ItemPrize::Get(int32_t type, engine::SeededRandom& random)
{
    if (type < 0 || type >= TYPE_COUNT)
        return std::nullopt;
    const Type t = static_cast<Type>(type);
    switch (t) {
    case Type::CostumeHead:
    case Type::CostumeTorso:
    case Type::CostumeLegs:
    case Type::CostumeFeet:
    case Type::CostumeSet: return CostumePrize(t, random);
    case Type::BoardDeck: return BoardPartPrize(t, DeckDataSet::instance(), random);
    case Type::BoardTrucks: return BoardPartPrize(t, TruckDataSet::instance(), random);
    case Type::BoardGraphic: return BoardPartPrize(t, GraphicDataSet::instance(), random);
    case Type::SpecialBoard: {
        const SpecialBoardSet* set = SpecialBoardSet::instance();
        const auto* entry = set ? Pick(set->GetWinnableItems(), random) : nullptr;
        if (!entry)
            return std::nullopt;
        ItemPrize prize = Prize(t, *entry, "SpecialBoard");
        const int32_t index = entry->index;
        GameData::SetSpecialBoardUnlocked(index);
        prize.onEquip = [index] { GameData::SetSpecialBoard(index); };
        return prize;
    }
    }
    return std::nullopt;
}

} // namespace korvan
