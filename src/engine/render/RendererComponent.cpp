/*
 * Keeps the list of enabled renderers and hands out materials, shared or cloned on first request.
 * Each renderer stores its own slot in the list, so OnEnable and OnDisable work without a search,
 * and ownMaterial_ marks the materials already cloned.
 */
#include "engine/render/RendererComponent.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {

namespace {
std::vector<RendererComponent*>& ActiveList()
{
    // Created on first use, so it is ready even for calls made during static initialisation.
    static std::vector<RendererComponent*> list;
    return list;
}
} // namespace

RendererComponent::~RendererComponent()
{
    // Normally gone through OnDisable; never leave a dangling entry.
    if (activeIndex_ >= 0)
        OnDisable();
}

int RendererComponent::layer() const { return gameObject() ? gameObject()->layer() : 0; }

void RendererComponent::SetSharedMaterial(MaterialRef material)
{
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_[0] = std::move(material);
    // The new material is shared, so the next material() call must clone again.
    if (!ownMaterial_.empty())
        ownMaterial_[0] = false;
}

MaterialRef RendererComponent::material()
{
    if (materials_.empty())
        return nullptr;
    if (ownMaterial_.size() < materials_.size())
        ownMaterial_.resize(materials_.size(), false);
    // A null material stays null and unmarked, so one set later is still cloned.
    if (!ownMaterial_[0] && materials_[0]) {
        materials_[0] = materials_[0]->Clone();
        ownMaterial_[0] = true;
    }
    return materials_[0];
}

std::vector<MaterialRef> RendererComponent::materials()
{
    ownMaterial_.resize(materials_.size(), false);
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (!ownMaterial_[i] && materials_[i]) {
            materials_[i] = materials_[i]->Clone();
            ownMaterial_[i] = true;
        }
    }
    return materials_;
}

const Material* RendererComponent::MaterialFor(int subMesh) const
{
    if (materials_.empty())
        return nullptr;
    // With two materials, sub-mesh 5 gets index 1; a negative sub-mesh gets 0.
    const size_t i = subMesh < 0 ? 0 : std::min(static_cast<size_t>(subMesh), materials_.size() - 1);
    return materials_[i].get();
}

const std::vector<RendererComponent*>& RendererComponent::Active() { return ActiveList(); }

void RendererComponent::OnEnable()
{
    if (activeIndex_ >= 0)
        return;
    auto& list = ActiveList();
    activeIndex_ = static_cast<int>(list.size());
    list.push_back(this);
}

void RendererComponent::OnDisable()
{
    if (activeIndex_ < 0)
        return;
    auto& list = ActiveList();
    // The last entry fills the gap: removing slot 1 of four moves slot 3 there. Clearing
    // activeIndex_ at the end also covers this renderer being the last one. The list changes in
    // place, so do not disable renderers while looping over Active().
    RendererComponent* last = list.back();
    list[static_cast<size_t>(activeIndex_)] = last;
    last->activeIndex_ = activeIndex_;
    list.pop_back();
    activeIndex_ = -1;
}

} // namespace engine

