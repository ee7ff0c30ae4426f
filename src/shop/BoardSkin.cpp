#include "shop/BoardSkin.h"

#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

namespace {

void ReadScaling(const nlohmann::ordered_json& entry, glm::vec2& out)
{
    auto it = entry.find("scaling");
    if (it == entry.end())
        return;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw DataSetError("field \"scaling\": expected two numbers, got " + it->dump());
    out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// An entry made for a special board: in no set.
template <class T>
T MadeEntry()
{
    T entry{};
    entry.index = 0;
    entry.tier = 0;
    entry.winnable = true;
    return entry;
}

template <class Set>
auto FromSet(std::string_view id) -> std::optional<typename Set::Item>
{
    const Set* set = Set::instance();
    const auto* entry = set ? set->GetData(id) : nullptr;
    if (!entry)
        return std::nullopt;
    return *entry;
}

} // namespace

void BoardSkin::DeckData::Read(const nlohmann::ordered_json& entry)
{
    GameItemLoadable::Read(entry);
    ReadField(entry, "tier", tier);
    ReadField(entry, "folderName", folderName);
    ReadField(entry, "frontFootOffset", frontFootOffset);
    ReadField(entry, "rearFootOffset", rearFootOffset);
    ReadField(entry, "frontTruckOffset", frontTruckOffset);
    ReadField(entry, "rearTruckOffset", rearTruckOffset);
    ReadField(entry, "height", height);
    ReadField(entry, "winnable", winnable);
}

void BoardSkin::TruckData::Read(const nlohmann::ordered_json& entry)
{
    GameItemLoadable::Read(entry);
    ReadField(entry, "tier", tier);
    ReadField(entry, "folderName", folderName);
    ReadField(entry, "height", height);
    ReadField(entry, "winnable", winnable);
}

void BoardSkin::GraphicData::Read(const nlohmann::ordered_json& entry)
{
    DataSetItem::Read(entry);
    ReadField(entry, "tier", tier);
    ReadField(entry, "winnable", winnable);
    ReadField(entry, "texture", texture);
    ReadScaling(entry, scaling);
    ReadField(entry, "materialOverride", materialOverride);
}

std::string_view BoardSkin::SpecialBoardData::PowerupName(Powerup powerup)
{
    switch (powerup) {
    case shield: return "shield";
    case shrink: return "shrink";
    case repel: return "repel";
    case magnet: return "magnet";
    default: return {};
    }
}

void BoardSkin::SpecialBoardData::Read(const nlohmann::ordered_json& entry)
{
    GameItemLoadable::Read(entry);
    ReadField(entry, "winnable", winnable);
    ReadField(entry, "folderName", folderName);
    ReadField(entry, "deckOverrideID", deckOverrideID);
    ReadField(entry, "truckOverrideID", truckOverrideID);
    ReadField(entry, "graphicOverrideID", graphicOverrideID);
    ReadField(entry, "frontFootOffset", frontFootOffset);
    ReadField(entry, "rearFootOffset", rearFootOffset);
    ReadField(entry, "frontTruckOffset", frontTruckOffset);
    ReadField(entry, "rearTruckOffset", rearTruckOffset);
    ReadField(entry, "deckHeight", deckHeight);
    ReadField(entry, "truckHeight", truckHeight);
    ReadField(entry, "graphicTexture", graphicTexture);
    ReadField(entry, "materialOverride", materialOverride);
    ReadField(entry, "tier", tier);
    if (auto it = entry.find("powerup"); it != entry.end()) {
        bool known = false;
        for (Powerup p : {none, shield, shrink, repel, magnet}) {
            std::string_view name = p == none ? std::string_view("none") : PowerupName(p);
            if ((it->is_string() && it->get<std::string>() == name) ||
                (it->is_number_integer() && it->get<int64_t>() == p)) {
                powerup = p;
                known = true;
                break;
            }
        }
        if (!known)
            throw DataSetError("field \"powerup\": expected none, shield, shrink, repel, magnet or -1 to 3, got " +
                               it->dump());
    }
}

std::optional<BoardSkin::DeckData> BoardSkin::SpecialBoardData::GetDeck() const
{
    if (!deckOverrideID.empty())
        return FromSet<DeckDataSet>(deckOverrideID);
    auto deck = MadeEntry<DeckData>();
    deck.frontFootOffset = frontFootOffset;
    deck.rearFootOffset = rearFootOffset;
    deck.frontTruckOffset = frontTruckOffset;
    deck.rearTruckOffset = rearTruckOffset;
    deck.height = deckHeight;
    deck.folderName = folderName + "/" + fileName;
    deck.fileName = "Deck";
    return deck;
}

std::optional<BoardSkin::TruckData> BoardSkin::SpecialBoardData::GetTrucks() const
{
    if (!truckOverrideID.empty())
        return FromSet<TruckDataSet>(truckOverrideID);
    auto trucks = MadeEntry<TruckData>();
    trucks.height = truckHeight;
    trucks.folderName = folderName + "/" + fileName;
    trucks.fileName = "Trucks";
    return trucks;
}

std::optional<BoardSkin::GraphicData> BoardSkin::SpecialBoardData::GetGraphic() const
{
    if (!graphicOverrideID.empty())
        return FromSet<GraphicDataSet>(graphicOverrideID);
    auto graphic = MadeEntry<GraphicData>();
    graphic.texture = graphicTexture;
    graphic.scaling = {1.0f, 1.0f};
    graphic.materialOverride = materialOverride;
    return graphic;
}

} // namespace korvan
