#pragma once

#include <string>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Graphic;
}

namespace korvan {

// Binds its object's graphic colour to a palette entry by key and follows
// later changes of that entry. An empty or unknown key leaves the graphic's
// own colour alone.
class UIPaletteGraphic : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<UIPaletteGraphic>& f) { f.Field("key", &UIPaletteGraphic::key); }

    std::string key;
    engine::Graphic* graphic = nullptr;
    bool awake = false;

    void SyncColor();
    void OnPaletteColorUpdated(const std::string& changed);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::EventToken token_ = 0;
};

} // namespace korvan
