/*
 * Keeps a graphic's colour equal to one palette entry while the component is enabled. Enabling
 * subscribes to the manager's change event and then pulls the current colour, which catches up on
 * changes announced while it was disabled.
 */
#include "ui/UIPaletteGraphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "ui/UIPaletteManager.h"

namespace korvan {

void UIPaletteGraphic::Awake()
{
    graphic = gameObject()->GetComponent<engine::Graphic>();
    awake = true;
}

void UIPaletteGraphic::OnEnable()
{
    token_ = UIPaletteManager::onPaletteColorUpdated.Subscribe(
        [this](const std::string& changed) { OnPaletteColorUpdated(changed); });
    SyncColor();
}

void UIPaletteGraphic::OnDisable()
{
    // The handler captured this, so it must not outlive the enabled state.
    UIPaletteManager::onPaletteColorUpdated.Unsubscribe(token_);
    token_ = 0;
}

void UIPaletteGraphic::SyncColor()
{
    if (key.empty() || !graphic)
        return;
    engine::Color c = graphic->color();
    if (UIPaletteManager::TryGetColor(key, c))
        graphic->SetColor(c);
}

void UIPaletteGraphic::OnPaletteColorUpdated(const std::string& changed)
{
    if (changed == key)
        SyncColor();
}

} // namespace korvan
