/*
 * Turns a prize type into a concrete item that is unlocked on the spot and can be put on later.
 * Get draws a winnable entry from the data set behind the type and hands its index to Grant, which
 * looks the entry up again and passes it to an entry helper; the helper builds the prize, writes
 * the unlock to GameData and attaches the equip callback. An absent set or entry ends in nullopt
 * before anything is written. PreviewIndex and RenderIdOf answer for a type without unlocking
 * anything.
 */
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

// Indexed by the type value itself, 0 to 3, so the order must match the first four values of
// ItemPrize::Type.
constexpr const char* PART_NAMES[] = {"Head", "Torso", "Legs", "Feet"};
// Indexed by the type value minus 5: BoardTrucks is 6, which gives 1 and so "Trucks".
constexpr const char* BOARD_PART_NAMES[] = {"Deck", "Trucks", "Graphic"};

// The upper bound of Next is exclusive, so a pool of three gives index 0, 1 or 2. An empty pool
// returns null before a random number is drawn.
template <class T>
const T* Pick(const std::vector<const T*>& pool, engine::SeededRandom& random)
{
    if (pool.empty())
        return nullptr;
    return pool[static_cast<size_t>(random.Next(0, static_cast<int32_t>(pool.size())))];
}

// Works for any entry with an ID, a label and an index. onEquip stays empty here; the caller fills
// it.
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

// The unlock and the equip action of one entry.
ItemPrize CostumeEntry(ItemPrize::Type type, const Costume::Data& entry)
{
    const bool whole = type == ItemPrize::Type::CostumeSet;
    // A whole costume has no part number, so -1 stands in; the same flag keeps that -1 from being
    // used as an index into PART_NAMES.
    const int32_t part = whole ? -1 : ItemPrize::ItemTypeToCostumePart(type);
    ItemPrize prize = Prize(type, entry, whole ? "Costume" : PART_NAMES[part]);
    const int32_t index = entry.index;
    const int32_t character = entry.characterIndex();
    if (whole) {
        GameData::SetCostumeUnlocked(index);
        // The callback captures plain integers instead of the entry, so it can run long after this
        // call without depending on the entry's lifetime.
        prize.onEquip = [index, character] {
            GameData::SetCharacter(character);
            GameData::SetCostume(index);
        };
    } else {
        GameData::SetCostumePartUnlocked(index, part);
        // Even a single part switches to the character of its costume first, then sets the part.
        prize.onEquip = [index, character, part] {
            GameData::SetCharacter(character);
            GameData::SetCostumeForPart(index, part);
        };
    }
    return prize;
}

// Shared by decks, trucks and graphics: the part number, 0 to 2, tells GameData which slot to
// unlock now and to set when the callback runs.
template <class Entry>
ItemPrize BoardPartEntry(ItemPrize::Type type, const Entry& entry)
{
    const int32_t part = ItemPrize::ItemTypeToBoardPart(type);
    ItemPrize prize = Prize(type, entry, BOARD_PART_NAMES[part]);
    const int32_t index = entry.index;
    GameData::SetBoardPartUnlocked(index, part);
    prize.onEquip = [index, part] { GameData::SetBoardPart(index, part); };
    return prize;
}

ItemPrize SpecialBoardEntry(const BoardSkin::SpecialBoardData& entry)
{
    ItemPrize prize = Prize(ItemPrize::Type::SpecialBoard, entry, "SpecialBoard");
    const int32_t index = entry.index;
    GameData::SetSpecialBoardUnlocked(index);
    prize.onEquip = [index] { GameData::SetSpecialBoard(index); };
    return prize;
}

// The board part of that index in its data set, as a prize; none for an
// index the set does not hold.
template <class Set>
std::optional<ItemPrize> GrantBoardPart(ItemPrize::Type type, int32_t index)
{
    const Set* set = Set::instance();
    const auto* entry = set ? set->GetData(index) : nullptr;
    if (!entry)
        return std::nullopt;
    return BoardPartEntry(type, *entry);
}

} // namespace

// The position found becomes the type, so TYPE_NAMES must stay in enum order: "CostumeSet" sits at
// 4. The comparison is case-sensitive and accepts no partial names.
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
    const DataSetItem* entry = nullptr;
    switch (t) {
    case Type::CostumeHead:
    case Type::CostumeTorso:
    case Type::CostumeLegs:
    case Type::CostumeFeet:
    case Type::CostumeSet:
        // -1 asks the set for whole costumes, 0 to 3 for one part.
        if (const CostumeDataSet* set = CostumeDataSet::instance())
            entry = Pick(set->GetWinnableItems(t == Type::CostumeSet ? -1 : ItemTypeToCostumePart(t)), random);
        break;
    case Type::BoardDeck:
        if (const DeckDataSet* set = DeckDataSet::instance())
            entry = Pick(set->GetWinnableItems(), random);
        break;
    case Type::BoardTrucks:
        if (const TruckDataSet* set = TruckDataSet::instance())
            entry = Pick(set->GetWinnableItems(), random);
        break;
    case Type::BoardGraphic:
        if (const GraphicDataSet* set = GraphicDataSet::instance())
            entry = Pick(set->GetWinnableItems(), random);
        break;
    case Type::SpecialBoard:
        if (const SpecialBoardSet* set = SpecialBoardSet::instance())
            entry = Pick(set->GetWinnableItems(), random);
        break;
    }
    if (!entry)
        return std::nullopt;
    // Unlocking is left to Grant, so drawn and directly chosen items take the same path. The drawn
    // entry's index must therefore be one that GetData of the same set finds.
    return Grant(type, entry->index);
}

// Neither winnability nor ownership is checked here: an index that the set holds is enough.
std::optional<ItemPrize> ItemPrize::Grant(int32_t type, int32_t index)
{
    if (type < 0 || type >= TYPE_COUNT)
        return std::nullopt;
    const Type t = static_cast<Type>(type);
    switch (t) {
    case Type::CostumeHead:
    case Type::CostumeTorso:
    case Type::CostumeLegs:
    case Type::CostumeFeet:
    case Type::CostumeSet: {
        const CostumeDataSet* set = CostumeDataSet::instance();
        const Costume::Data* entry = set ? set->GetData(index) : nullptr;
        if (!entry)
            return std::nullopt;
        return CostumeEntry(t, *entry);
    }
    case Type::BoardDeck:
        return GrantBoardPart<DeckDataSet>(t, index);
    case Type::BoardTrucks:
        return GrantBoardPart<TruckDataSet>(t, index);
    case Type::BoardGraphic:
        return GrantBoardPart<GraphicDataSet>(t, index);
    case Type::SpecialBoard: {
        const SpecialBoardSet* set = SpecialBoardSet::instance();
        const auto* entry = set ? set->GetData(index) : nullptr;
        if (!entry)
            return std::nullopt;
        return SpecialBoardEntry(*entry);
    }
    }
    return std::nullopt;
}

} // namespace korvan

namespace korvan {

namespace {
// A null first entry counts like an empty pool and gives -1.
template <class T>
int32_t FirstIndex(const std::vector<const T*>& pool)
{
    return pool.empty() || !pool.front() ? -1 : pool.front()->index;
}
} // namespace

// Takes the front of the winnable list instead of drawing, so repeated calls agree for as long as
// that list stays the same.
int32_t ItemPrize::PreviewIndex(Type type)
{
    switch (type) {
    case Type::CostumeHead:
    case Type::CostumeTorso:
    case Type::CostumeLegs:
    case Type::CostumeFeet:
    case Type::CostumeSet:
        if (const CostumeDataSet* set = CostumeDataSet::instance())
            return FirstIndex(set->GetWinnableItems(type == Type::CostumeSet ? -1 : ItemTypeToCostumePart(type)));
        return -1;
    case Type::BoardDeck:
        if (const DeckDataSet* set = DeckDataSet::instance())
            return FirstIndex(set->GetWinnableItems());
        return -1;
    case Type::BoardTrucks:
        if (const TruckDataSet* set = TruckDataSet::instance())
            return FirstIndex(set->GetWinnableItems());
        return -1;
    case Type::BoardGraphic:
        if (const GraphicDataSet* set = GraphicDataSet::instance())
            return FirstIndex(set->GetWinnableItems());
        return -1;
    case Type::SpecialBoard:
        if (const SpecialBoardSet* set = SpecialBoardSet::instance())
            return FirstIndex(set->GetWinnableItems());
        return -1;
    }
    return -1;
}

// Must give the same names the entry helpers store in renderID. Values 5 to 7 are shifted down by
// 5, so BoardGraphic, 7, reads slot 2. Whatever the tests above leave over, 8 included, ends at
// "SpecialBoard".
const char* ItemPrize::RenderIdOf(Type type)
{
    const auto t = static_cast<int32_t>(type);
    if (t >= 0 && t < 4)
        return PART_NAMES[t];
    if (type == Type::CostumeSet)
        return "Costume";
    if (t >= 5 && t < 8)
        return BOARD_PART_NAMES[t - 5];
    return "SpecialBoard";
}

} // namespace korvan
