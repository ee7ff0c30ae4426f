/*
 * Puts a shop item, or a selection of parts, into a RawImage, trying a drawn picture first and
 * falling back to the packaged icon. The costume and board calls, live or not, pass through
 * CostumeModel or BoardModel to ShowModel, which asks ItemPreviewSystem for a model and answers
 * null when none can be shown. On null those two clear the image and set an icon path instead. A
 * single item goes its own way through ShowItem, as the system draws it straight from its index
 * and template name. No state is kept here between calls.
 */
#include "screens/ItemPreviewImage.h"

#include <functional>

#include "engine/scene/GameObject.h"
#include "engine/ui/RawImage.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/ItemPreviewSystem.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan {

namespace {
// A missing set, a negative index and an index without data all give an empty ID, so IconPath
// needs one test for the three.
template <class Set>
std::string IdOf(int32_t index)
{
    const Set* set = Set::instance();
    const auto* data = set && index >= 0 ? set->GetData(index) : nullptr;
    return data ? data->ID : std::string();
}
} // namespace

std::string ItemPreviewImage::IconPath(const std::string& templateName, int32_t index)
{
    std::string id;
    // The four body parts share the costume set, so Head with index 3 and Costume with index 3
    // lead to the same icon.
    if (templateName == "Costume" || templateName == "Head" || templateName == "Torso" || templateName == "Legs" ||
        templateName == "Feet")
        id = IdOf<CostumeDataSet>(index);
    else if (templateName == "Deck")
        id = IdOf<DeckDataSet>(index);
    else if (templateName == "Trucks")
        id = IdOf<TruckDataSet>(index);
    else if (templateName == "Graphic")
        id = IdOf<GraphicDataSet>(index);
    else if (templateName == "SpecialBoard")
        id = IdOf<SpecialBoardSet>(index);
    // An unknown template name also arrives here with an empty id; the bare folder is not returned
    // as a path.
    return id.empty() ? std::string() : "Korvan/UI/Items/" + id;
}

void ItemPreviewImage::ShowItem(engine::RawImage* image, const std::string& templateName, int32_t index)
{
    // A negative index leaves the image as it was; it isn't cleared.
    if (!image || index < 0)
        return;
    if (ItemPreviewSystem* system = ItemPreviewSystem::CanDraw() ? ItemPreviewSystem::Ensure() : nullptr) {
        if (auto picture = system->RenderSprite(index, templateName)) {
            image->SetImage(std::move(picture));
            return;
        }
    }
    image->SetImage(nullptr);
    image->SetTexture(IconPath(templateName, index));
}

namespace {
// The selection drawn (live, or once into a picture) when something draws;
// null otherwise.
engine::GameObject* ShowModel(engine::RawImage* image, bool live,
                              const std::function<engine::GameObject*(ItemPreviewSystem&)>& make)
{
    // The image isn't tested here, since CostumeModel and BoardModel have already turned null
    // away.
    ItemPreviewSystem* system = ItemPreviewSystem::CanDraw() ? ItemPreviewSystem::Ensure() : nullptr;
    engine::GameObject* model = system ? make(*system) : nullptr;
    if (!model)
        return nullptr;
    if (live) {
        image->SetLiveTexture(system->RenderItem(model));
        return model;
    }
    // A model that gives no picture counts as nothing drawn, so the caller still falls back to the
    // icon.
    auto picture = system->RenderSprite(model);
    if (!picture)
        return nullptr;
    image->SetImage(std::move(picture));
    return model;
}

engine::GameObject* CostumeModel(engine::RawImage* image, const std::array<int32_t, 4>& parts, bool live)
{
    if (!image)
        return nullptr;
    if (engine::GameObject* model =
            ShowModel(image, live, [&](ItemPreviewSystem& s) { return s.GetCostumeModel(parts); }))
        return model;
    image->SetImage(nullptr);
    image->SetTexture(ItemPreviewImage::IconPath("Costume", parts[0]));
    return nullptr;
}

engine::GameObject* BoardModel(engine::RawImage* image, int32_t deck, int32_t trucks, int32_t graphic, int32_t special,
                          bool live)
{
    if (!image)
        return nullptr;
    if (engine::GameObject* model = ShowModel(
            image, live, [&](ItemPreviewSystem& s) { return s.GetBoardModel(deck, trucks, graphic, special); }))
        return model;
    image->SetImage(nullptr);
    // Index 0 is a valid special board. With special at -1 the deck's icon stands for the whole
    // board, without its trucks or graphic.
    image->SetTexture(special >= 0 ? ItemPreviewImage::IconPath("SpecialBoard", special)
                                   : ItemPreviewImage::IconPath("Deck", deck));
    return nullptr;
}
} // namespace

void ItemPreviewImage::ShowCostume(engine::RawImage* image, const std::array<int32_t, 4>& parts)
{
    CostumeModel(image, parts, false);
}

void ItemPreviewImage::ShowBoard(engine::RawImage* image, int32_t deck, int32_t trucks, int32_t graphic,
                                 int32_t special)
{
    BoardModel(image, deck, trucks, graphic, special, false);
}

engine::GameObject* ItemPreviewImage::ShowCostumeLive(engine::RawImage* image, const std::array<int32_t, 4>& parts)
{
    return CostumeModel(image, parts, true);
}

engine::GameObject* ItemPreviewImage::ShowBoardLive(engine::RawImage* image, int32_t deck, int32_t trucks,
                                                    int32_t graphic, int32_t special)
{
    return BoardModel(image, deck, trucks, graphic, special, true);
}

} // namespace korvan
