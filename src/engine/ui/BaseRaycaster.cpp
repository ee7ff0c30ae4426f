/*
 * Keeps one shared list of the enabled raycasters, in the order they were enabled; each joins at
 * most once and leaves when disabled or destroyed.
 */
#include "engine/ui/BaseRaycaster.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<BaseRaycaster*>& List()
{
    static std::vector<BaseRaycaster*> list;
    return list;
}
} // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return List(); }

void BaseRaycaster::OnEnable()
{
    if (std::find(List().begin(), List().end(), this) == List().end())
        List().push_back(this);
}

void BaseRaycaster::OnDisable() { std::erase(List(), this); }
BaseRaycaster::~BaseRaycaster() { std::erase(List(), this); }

} // namespace engine
