/*
 * Builds an entry's template path from its folder and file name, and hands out a fresh instance of
 * the template found there.
 */
#include "shop/GameItemLoadable.h"

#include "core/Global.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"

namespace korvan {

std::string GameItemLoadable::ModelPath(std::string_view folderName) const
{
    return Global::ResourceRoot() + "/" + std::string(folderName) + "/" + fileName;
}

engine::GameObject* GameItemLoadable::LoadObject(std::string_view folderName) const
{
    const engine::GameObject* model = engine::Templates::Load(ModelPath(folderName));
    // The loaded template stays as it is; the caller gets the copy.
    return model ? engine::Instantiate(model) : nullptr;
}

void GameItemLoadable::Read(const nlohmann::ordered_json& entry)
{
    DataSetItem::Read(entry);
    ReadField(entry, "fileName", fileName);
}

} // namespace korvan
