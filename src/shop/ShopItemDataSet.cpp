/*
 * Loads the shop catalogue from JSON and finds its items by product id. The first call that needs
 * the set reads and checks the asset, and one static owner keeps the result until it is replaced
 * or reset; a failed load keeps nothing, so the next call tries again. GetItem goes from the id
 * through indexLookup to a position in data, so BuildLookup must run again after data changes.
 * Reading is strict: one unknown field or bad item rejects the whole catalogue.
 */
#include "shop/ShopItemDataSet.h"

#include "core/GameData.h"
#include "core/Global.h"
#include "engine/scene/FieldCodec.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

namespace {

std::unique_ptr<ShopItemDataSet>& Kept()
{
    static std::unique_ptr<ShopItemDataSet> kept;
    return kept;
}

std::string Translate(const std::string& key)
{
    // Without a translation service the key itself is shown.
    return GameData::services.translate ? GameData::services.translate(key) : key;
}

} // namespace

std::string ShopItemDataSet::ShopItemData::GetTitle() const
{
    return Translate("shopitem." + id);
}

std::string ShopItemDataSet::ShopItemData::GetDescription() const
{
    return Translate("shopitem." + id + ".desc");
}

ShopItemDataSet* ShopItemDataSet::instance()
{
    auto& kept = Kept();
    if (kept)
        return kept.get();
    const std::string path = Global::ResourceRoot() + "/" + RESOURCE_NAME;
    // A missing asset returns null quietly; one that exists but cannot be read is logged on each
    // attempt.
    if (!engine::Resources::Exists(path))
        return nullptr;
    std::string error;
    auto document = engine::Resources::LoadJson(path, &error);
    if (document)
        kept = FromJson(*document, path, &error);
    if (!kept)
        engine::Log::Error(error.empty() ? "shop items \"" + path + "\": unreadable" : error);
    return kept.get();
}

// Destroys the previous set, and with it the pointers that instance and GetItem gave out. After a
// null set, the next instance call loads the asset.
void ShopItemDataSet::SetInstance(std::unique_ptr<ShopItemDataSet> set)
{
    Kept() = std::move(set);
}

void ShopItemDataSet::ResetInstance()
{
    Kept().reset();
}

const ShopItemDataSet::ShopItemData* ShopItemDataSet::GetItem(std::string_view productId)
{
    ShopItemDataSet* set = instance();
    if (!set)
        return nullptr;
    // The map has no lookup by string_view, so a temporary string is built.
    auto it = set->indexLookup.find(std::string(productId));
    if (it == set->indexLookup.end())
        return nullptr;
    // Points into the vector, so it holds only until data is changed or the set is replaced.
    return &set->data[static_cast<size_t>(it->second)];
}

void ShopItemDataSet::BuildLookup()
{
    indexLookup.clear();
    // Later entries overwrite earlier ones: for the ids a, b, a the index of a is 2.
    for (size_t i = 0; i < data.size(); ++i)
        indexLookup[data[i].id] = static_cast<int32_t>(i);
}

std::unique_ptr<ShopItemDataSet> ShopItemDataSet::FromJson(const nlohmann::ordered_json& document,
                                                           std::string_view source, std::string* error)
{
    using engine::FieldCodec;
    engine::FieldReadContext ctx(nullptr);
    auto set = std::make_unique<ShopItemDataSet>();
    try {
        if (!document.is_object())
            throw engine::FieldError("a shop catalogue is a JSON object with a \"data\" array");
        // Checked ahead of "data", so a misspelt name is reported as unknown and not just as a
        // missing array.
        for (const auto& [key, value] : document.items())
            if (key != "data")
                throw engine::FieldError("unknown field \"" + key + "\"");
        auto data = document.find("data");
        if (data == document.end() || !data->is_array())
            throw engine::FieldError("a shop catalogue needs a \"data\" array");
        for (size_t i = 0; i < data->size(); ++i) {
            const auto& e = (*data)[i];
            const std::string where = "item " + std::to_string(i);
            if (!e.is_object())
                throw engine::FieldError(where + ": expected an object");
            ShopItemData item;
            for (const auto& [key, value] : e.items()) {
                try {
                    if (key == "id")
                        FieldCodec<std::string>::Read(value, item.id, ctx);
                    else if (key == "consumable")
                        FieldCodec<bool>::Read(value, item.consumable, ctx);
                    else if (key == "icon")
                        FieldCodec<std::string>::Read(value, item.icon, ctx);
                    else if (key == "coins")
                        FieldCodec<int32_t>::Read(value, item.coins, ctx);
                    else if (key == "keys")
                        FieldCodec<int32_t>::Read(value, item.keys, ctx);
                    else
                        throw engine::FieldError("unknown field");
                } catch (const engine::FieldError& err) {
                    // Adds the place to the codec's message, giving for instance: item 2, field
                    // "coins": followed by the cause.
                    throw engine::FieldError(where + ", field \"" + key + "\": " + err.what());
                }
            }
            // Catches both an absent id and an empty one.
            if (item.id.empty())
                throw engine::FieldError(where + ": needs an \"id\"");
            set->data.push_back(std::move(item));
        }
    } catch (const engine::FieldError& err) {
        // The caller may pass no error string; null is returned either way.
        if (error)
            *error = "shop items \"" + std::string(source) + "\": " + err.what();
        return nullptr;
    }
    set->BuildLookup();
    return set;
}

} // namespace korvan
