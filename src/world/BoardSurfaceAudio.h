#pragma once

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace korvan {

class AudioMaterialManager;
class SkateController;

// Drives the board's surface sounds from its rider's board controller:
// rolling while grounded, a skid loop on a skid-out, one-shots on a
// landing, a jump, a hit and a grind; the surface under the board is
// scanned every SCAN_INTERVAL seconds.
class BoardSurfaceAudio : public engine::Component {
public:
    static constexpr float SCAN_INTERVAL = 0.2f;

    AudioMaterialManager* manager = nullptr;
    // Held by handle: the rider object may go first.
    engine::Ref<SkateController> controller;

    static void RegisterFields(engine::ComponentFields<BoardSurfaceAudio>& f) { (void)f; }

    void Bind(AudioMaterialManager& m, SkateController& c);
    void Update() override;
    void OnDestroy() override;

private:
    void Unbind();
    float nextScan_ = 0.0f;
    engine::EventToken grounded_ = 0, jump_ = 0, skid_ = 0, grind_ = 0, movement_ = 0, crash_ = 0;
};

} // namespace korvan
