/*
 * Decides which free present is due and pays it out. TryGet asks GameData and builds a daily or a
 * season present; Collect later credits the coins or keys, or draws items through ItemPrize, and
 * then stamps the matching record. A daily amount is fixed at creation, while season items are
 * drawn at collection.
 */
#include "shop/PresentOffer.h"

#include "core/GameData.h"
#include "engine/base/SeededRandom.h"

namespace korvan {

std::optional<PresentOffer> PresentOffer::TryGet(engine::SeededRandom& random)
{
    if (!GameData::IsLoaded())
        return std::nullopt;
    if (GameData::EligibleForPresentForDay())
        return CreateDaily(GameData::GetPresentsCollected(), random);
    if (GameData::EligibleForPresentForSeason())
        return CreateSeason();
    return std::nullopt;
}

PresentOffer PresentOffer::CreateDaily(int32_t collected, engine::SeededRandom& random)
{
    PresentOffer present;
    // The first present skips the key draw and is a fixed 100 coins. Later ones are keys half the
    // time, 1 or 2 of them; otherwise Next gives 1 to 3 stacks, so 25, 50 or 75 coins.
    if (collected > 0 && random.NextDouble() < KEY_CHANCE) {
        present.type = Type::Key;
        present.value = random.Next(KEY_MIN_COUNT, KEY_MAX_COUNT + 1);
        return present;
    }
    present.type = Type::Coin;
    present.value =
        collected == 0 ? FIRST_PRESENT_COINS : COIN_STACK * random.Next(COIN_STACK_MIN_COUNT, COIN_STACK_MAX_COUNT);
    return present;
}

PresentOffer PresentOffer::CreateSeason()
{
    PresentOffer present;
    present.type = Type::Item;
    present.season = true;
    return present;
}

PresentOffer::ItemResult PresentOffer::Collect(engine::SeededRandom& random) const
{
    ItemResult result;
    switch (type) {
    case Type::Key:
        GameData::AddPresentKeys(value);
        GameData::SetPresentCollected();
        return result;
    case Type::Coin:
        GameData::AddPresentCoins(value);
        GameData::SetPresentCollected();
        return result;
    case Type::Item: break;
    }
    // Read before the present is stamped below, so the choice rests on the streak as it stood
    // before this collection.
    const int32_t streak = GameData::GetPresentsForSeasonCollectedStreak();
    auto add = [&](ItemPrize::Type t) {
        if (auto prize = ItemPrize::Get(static_cast<int32_t>(t), random)) {
            // The label is copied before the prize is moved into the list. A draw that yields
            // nothing adds neither prize nor caption.
            if (result.caption.empty())
                result.caption = prize->label;
            result.prizes.push_back(std::move(*prize));
        }
    };
    switch (streak) {
    case 0: add(ItemPrize::Type::BoardDeck); break;
    case 1: add(ItemPrize::Type::CostumeSet); break;
    case 2:
        add(ItemPrize::Type::BoardDeck);
        add(ItemPrize::Type::BoardTrucks);
        add(ItemPrize::Type::BoardGraphic);
        result.caption = "Board Combo";
        break;
    case 3: add(ItemPrize::Type::SpecialBoard); break;
    // From a streak of 4 on nothing is drawn, yet the present is still stamped.
    default: break;
    }
    GameData::SetPresentForSeasonCollected();
    return result;
}

} // namespace korvan
