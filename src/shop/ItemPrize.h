#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class SeededRandom;
}

namespace korvan {

// One item won from a present or a prize wheel: drawn from the winnable
// entries of its data set (those the player does not own yet, or all of
// them once every one is owned), unlocked in the player data at once, with
// the action that puts it on.
class ItemPrize {
public:
    enum class Type : int32_t {
        CostumeHead = 0,
        CostumeTorso = 1,
        CostumeLegs = 2,
        CostumeFeet = 3,
        CostumeSet = 4,
        BoardDeck = 5,
        BoardTrucks = 6,
        BoardGraphic = 7,
        SpecialBoard = 8,
    };
    static constexpr int32_t TYPE_COUNT = 9;
    static constexpr const char* TYPE_NAMES[TYPE_COUNT] = {"CostumeHead", "CostumeTorso", "CostumeLegs",
                                                           "CostumeFeet", "CostumeSet",   "BoardDeck",
                                                           "BoardTrucks", "BoardGraphic", "SpecialBoard"};

    Type type = Type::CostumeHead;
    // The won entry's ID, label and index in its set.
    std::string itemId;
    std::string label;
    int32_t itemIndex = -1;
    // The part name the item previews render it under ("Head" .. "Feet",
    // "Costume", "Deck", "Trucks", "Graphic", "SpecialBoard").
    std::string renderID;
    std::function<void()> onEquip;

    // Draws, unlocks and returns a prize of the type; nullopt for a type
    // outside 0-8 or a set without a winnable entry (nothing is unlocked).
    static std::optional<ItemPrize> Get(int32_t type, engine::SeededRandom& random);
    // Unlocks (again) the entry at an index of the type's set and returns it
    // as a prize; nullopt for an unknown type or index.
    static std::optional<ItemPrize> Grant(int32_t type, int32_t index);
    // An entry that stands for the type in previews (the first winnable
    // one), or -1; its render name as a prize.
    static int32_t PreviewIndex(Type type);
    static const char* RenderIdOf(Type type);
    // The type an exact type name stands for ("BoardDeck"), else nullopt.
    static std::optional<Type> ParseType(std::string_view name);

    static int32_t ItemTypeToCostumePart(Type type) { return static_cast<int32_t>(type); }
    static Type CostumePartToItemType(int32_t part) { return static_cast<Type>(part); }
    static int32_t ItemTypeToBoardPart(Type type) { return static_cast<int32_t>(type) - 5; }
    static Type BoardPartToItemType(int32_t part) { return static_cast<Type>(part + 5); }
};

} // namespace korvan
