/*
 * Passes visibility and values on to the root's object and the shared fill; an item without a root
 * reads as inactive and ignores SetActive.
 */
#include "ui/FilledGraphicItem.h"

#include "core/ZindleExtensions.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

bool FilledGraphicItem::active() const
{
    return root_ && root_->gameObject()->activeSelf();
}

void FilledGraphicItem::SetActive(bool on)
{
    if (root_)
        root_->gameObject()->SetActive(on);
}

void FilledGraphicItem::FillGraphics(const std::vector<std::any>& content)
{
    for (size_t i = 0; i < graphics_.size() && i < content.size(); ++i)
        ZindleExtensions::Set(graphics_[i], content[i]);
}

} // namespace korvan
