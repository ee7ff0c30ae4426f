/*
 * Builds a board from data set entries and paints it. SetPart and SetSpecialBoard copy the chosen
 * entries into the component, then the matching update method loads a model or applies the
 * picture. The deck entry also holds the truck offsets, so the deck and truck updates both place
 * the truck nodes. Painting reaches only the renderers those two updates have gathered, so the
 * graphic must come after them. Each model rebuild ends by invoking partsRebuilt.
 */
#include "shop/BoardSkin.h"

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/Costume.h"
#include "shop/SpecialBoardSet.h"

#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

engine::Hook<void(BoardSkin&)> BoardSkin::partsRebuilt;

namespace {

void ReadScaling(const nlohmann::ordered_json& entry, glm::vec2& out)
{
    // A missing field leaves `out` as it is, so a graphic keeps its default of 2 by 1. A field of
    // the wrong shape throws instead of being ignored.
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
    // A set without an instance and an unknown ID both give nullopt. A found entry is copied, so
    // callers can keep or change the result without touching the set.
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
    // `none` ends up here and gives an empty name, which is why Read() supplies the word "none"
    // itself.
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
    // The field may hold the name or the number: "magnet" and 3 both give magnet, "none" and -1
    // both give none. Without the field the default stays, and a value such as 4 or 1.0 matches
    // nothing and throws.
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
    // An override ID settles the matter even when it is not found: the result is then nullopt, not
    // the board's own deck.
    if (!deckOverrideID.empty())
        return FromSet<DeckDataSet>(deckOverrideID);
    auto deck = MadeEntry<DeckData>();
    deck.frontFootOffset = frontFootOffset;
    deck.rearFootOffset = rearFootOffset;
    deck.frontTruckOffset = frontTruckOffset;
    deck.rearTruckOffset = rearTruckOffset;
    deck.height = deckHeight;
    // With folderName "Boards/Special" and fileName "Comet", the folder becomes
    // "Boards/Special/Comet" and the model in it "Deck".
    deck.folderName = folderName + "/" + fileName;
    deck.fileName = "Deck";
    return deck;
}

std::optional<BoardSkin::TruckData> BoardSkin::SpecialBoardData::GetTrucks() const
{
    if (!truckOverrideID.empty())
        return FromSet<TruckDataSet>(truckOverrideID);
    // Only the height is carried over, because the truck offsets belong to the deck entry.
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
    // A special board's own picture is scaled 1 by 1, not by the 2 by 1 default of an ordinary
    // graphic.
    graphic.scaling = {1.0f, 1.0f};
    graphic.materialOverride = materialOverride;
    return graphic;
}

namespace {

void CollectRenderers(engine::Transform* node, std::vector<engine::MeshRenderer*>& out)
{
    // Takes the node itself before its children, depth first, so renderers at any level of the
    // trucks model are found. `node` must not be null.
    if (auto* r = node->gameObject()->GetComponent<engine::MeshRenderer>())
        out.push_back(r);
    for (size_t i = 0; i < node->childCount(); ++i)
        CollectRenderers(node->GetChild(i), out);
}

engine::GameObject* FirstChild(engine::Transform* root)
{
    // The first child of a root counts as its part model; a missing or empty root gives null.
    return root && root->childCount() > 0 ? root->GetChild(0)->gameObject() : nullptr;
}

engine::Transform* Child(engine::GameObject* go, const char* name)
{
    return go ? go->transform()->Find(name) : nullptr;
}

// The part model of an item, hung under `root` with its own placement.
engine::GameObject* LoadPart(const GameItemLoadable& item, const std::string& folder, engine::Transform* root)
{
    engine::GameObject* made = Costume::LoadModel(item.ModelPath(folder));
    // A failed load returns null, which the update methods store as the part and check for.
    if (made)
        made->transform()->SetParent(root, false);
    return made;
}

} // namespace

void BoardSkin::Setup()
{
    // Takes over the models already under the roots without loading any. The renderer lists stay
    // unset, so UpdateGraphic() has nothing to paint until UpdateDeck() or UpdateTrucks() has run.
    deckRoot = transform()->Find("Deck");
    deckObj = FirstChild(deckRoot);
    trucksRoot = transform()->Find("Trucks");
    trucksObj = FirstChild(trucksRoot);
    frontTruck = Child(trucksObj, "Front");
    rearTruck = Child(trucksObj, "Rear");
    // Entry 0 of each set is the starting choice. Calling Setup() again would overwrite a later
    // one, hence the `setup` test in the callers.
    if (const DeckDataSet* set = DeckDataSet::instance(); set && set->GetData(0))
        deck = *set->GetData(0);
    if (const TruckDataSet* set = TruckDataSet::instance(); set && set->GetData(0))
        trucks = *set->GetData(0);
    if (const GraphicDataSet* set = GraphicDataSet::instance(); set && set->GetData(0))
        graphic = *set->GetData(0);
    setup = true;
}

void BoardSkin::LoadSavedBoard()
{
    if (!setup)
        Setup();
    // A special board supplies all three parts, so the separately saved ones are not applied.
    if (GameData::UsingSpecialBoard()) {
        SetSpecialBoard(GameData::GetSpecialBoard());
        return;
    }
    // The graphic must come last: painted earlier, it would miss the renderers of the models
    // loaded after it.
    for (int32_t part : {Deck, Trucks, Graphic})
        SetPart(part, GameData::GetBoardPart(part));
}

void BoardSkin::SetPart(int32_t part, int32_t index)
{
    if (!setup)
        Setup();
    switch (part) {
    case Graphic:
        // An index the set does not have leaves the current entry and its look unchanged; the
        // other cases work alike.
        if (const GraphicDataSet* set = GraphicDataSet::instance(); set && set->GetData(index)) {
            graphic = *set->GetData(index);
            UpdateGraphic();
        }
        break;
    case Trucks:
        if (const TruckDataSet* set = TruckDataSet::instance(); set && set->GetData(index)) {
            trucks = *set->GetData(index);
            UpdateTrucks();
        }
        break;
    // Any value other than Graphic and Trucks is treated as the deck.
    default:
        if (const DeckDataSet* set = DeckDataSet::instance(); set && set->GetData(index)) {
            deck = *set->GetData(index);
            // The new model is not painted here, nor are new trucks above; the caller has to apply
            // the graphic afterwards.
            UpdateDeck();
        }
        break;
    }
    // Once a part is chosen singly, the board no longer counts as the special one.
    specialData.reset();
}

void BoardSkin::SetSpecialBoard(int32_t index)
{
    if (!setup)
        Setup();
    const SpecialBoardSet* set = SpecialBoardSet::instance();
    const SpecialBoardData* special = set ? set->GetData(index) : nullptr;
    // An unknown index leaves the whole board as it was, specialData included.
    if (!special)
        return;
    // Stored before the updates, so that handlers of partsRebuilt already find the new special
    // board. It is a copy and does not depend on the set.
    specialData = std::make_shared<const SpecialBoardData>(*special);
    // A part whose override was not found keeps its present entry and model. The deck goes before
    // the trucks so that UpdateTrucks() places them by the new offsets.
    if (std::optional<DeckData> d = special->GetDeck()) {
        deck = *d;
        UpdateDeck();
    }
    if (std::optional<TruckData> t = special->GetTrucks()) {
        trucks = *t;
        UpdateTrucks();
    }
    if (std::optional<GraphicData> g = special->GetGraphic()) {
        graphic = *g;
        UpdateGraphic();
    }
}

void BoardSkin::UpdateDeck()
{
    const glm::vec3 forward(0.0f, 0.0f, 1.0f);
    // The truck nodes sit in the trucks model but are placed by the deck's offsets, so a new deck
    // has to move the trucks already there. Offsets of 0.4 put them at z 0.4 and -0.4.
    if (frontTruck)
        frontTruck->SetLocalPosition(forward * deck.frontTruckOffset);
    if (rearTruck)
        rearTruck->SetLocalPosition(-forward * deck.rearTruckOffset);
    DestroyOldPart(deckObj);
    deckObj = LoadPart(deck, deck.folderName, deckRoot ? deckRoot : transform());
    // Only a renderer on the model's top node is used for the deck; its children are not searched,
    // unlike those of the trucks.
    deckGraphic = deckObj ? deckObj->GetComponent<engine::MeshRenderer>() : nullptr;
    // A special board with both parts raises this twice, the first time with the new deck and
    // still the old trucks.
    partsRebuilt.Invoke(*this);
}

void BoardSkin::UpdateTrucks()
{
    DestroyOldPart(trucksObj);
    trucksObj = LoadPart(trucks, trucks.folderName, trucksRoot ? trucksRoot : transform());
    // The old nodes went with the old model, so they are looked up in the new one before being
    // placed. Both become null if loading failed.
    frontTruck = Child(trucksObj, "Front");
    rearTruck = Child(trucksObj, "Rear");
    const glm::vec3 forward(0.0f, 0.0f, 1.0f);
    if (frontTruck)
        frontTruck->SetLocalPosition(forward * deck.frontTruckOffset);
    if (rearTruck)
        rearTruck->SetLocalPosition(-forward * deck.rearTruckOffset);
    // These pointers lead into the model just destroyed and must go before the next painting, even
    // when no new model was loaded.
    truckGraphics.clear();
    if (trucksObj)
        CollectRenderers(trucksObj->transform(), truckGraphics);
    partsRebuilt.Invoke(*this);
}

void BoardSkin::UpdateGraphic()
{
    if (graphic.texture.empty())
        return;
    const std::shared_ptr<engine::Texture> picture = engine::Texture::Load(Global::ResourceRoot() + "/" + graphic.texture);
    // A picture that cannot be read leaves the parts as modelled (painting
    // its empty stand-in made the whole board invisible).
    if (!picture || !picture->error().empty() || picture->width() <= 0)
        return;
    // Works on a copy, so that adding the deck's renderer does not put it into the trucks' list.
    std::vector<engine::MeshRenderer*> painted = truckGraphics;
    if (deckGraphic)
        painted.push_back(deckGraphic);
    for (engine::MeshRenderer* r : painted) {
        std::shared_ptr<engine::Material> own = r->material();
        if (!own)
            continue;
        own->SetTexture("_MainTex", picture);
        // A scaling of {2, 1} sets _ScaleU to 2 and _ScaleV to 1.
        own->SetFloat("_ScaleU", graphic.scaling.x);
        own->SetFloat("_ScaleV", graphic.scaling.y);
    }
}

void BoardSkin::DestroyOldPart(engine::GameObject* part)
{
    if (!part)
        return;
    // Hidden at once, because the old part can still be on its way out while the new one is
    // already in place. A null part, as under an empty root, is accepted.
    part->SetActive(false);
    engine::Object::Destroy(part);
}

void BoardSkin::OnEnable()
{
    if (loadSelf)
        LoadSavedBoard();
}

} // namespace korvan
