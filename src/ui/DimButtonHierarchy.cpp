/*
 * Records each graphic's colour and a dimmed copy in Awake, then swaps between them in Update when
 * the button's interactable state changes.
 */
#include "ui/DimButtonHierarchy.h"

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace korvan {

void DimButtonHierarchy::Awake()
{
    startColors_.clear();
    dimmedColors_.clear();
    for (const auto& image : images) {
        // An empty entry still gets a colour, which keeps both colour lists index-aligned with
        // images.
        engine::Color c = image ? image->color() : engine::Color::White();
        startColors_.push_back(c);
        dimmedColors_.emplace_back(DIM * c.r, DIM * c.g, DIM * c.b, 1.0f);
    }
    parentButton_ = GetComponent<engine::Button>();
}

void DimButtonHierarchy::Update()
{
    engine::Button* button = parentButton_.Get();
    if (!button)
        return;
    const bool interactable = button->interactable();
    // The remembered state starts as true, so a button that begins non-interactable is dimmed on
    // the first Update.
    if (interactable == lastInteractibleState_)
        return;
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i])
            images[i]->SetColor(interactable ? startColors_[i] : dimmedColors_[i]);
    }
    lastInteractibleState_ = interactable;
    if (!interactable)
        SessionTally::Add("dim-buttons");
}

} // namespace korvan
