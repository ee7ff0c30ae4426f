#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Task.h"
#include "ui/UIBlingRenderer.h"

namespace engine {
class RectTransform;
}

namespace korvan {

// The UI's particle service: named kinds of flying sprites on a canvas of
// their own ("UIBlingerCanvas", kept across scene loads), emitted at a
// screen point towards a target in a burst or a stream.
class UIBlinger : public engine::Component {
public:
    using BlingParams = UIBlingRenderer::Params;

    static bool initialised;
    static UIBlinger* instance;
    static std::map<std::string, UIBlingRenderer*> blingTypes;

    static void Initialise();
    // Forgets the canvas (it goes with the engine) so the next use makes one.
    static void Reset();
    // Registers a kind; an id already there is left as it is.
    static void AddBlingType(const std::string& id, const std::string& sprite, int maxCount, BlingParams params);
    // Emits `amount` particles of a kind from one screen point (pixels) to
    // another; an unknown kind emits nothing. A stream's task is returned.
    static engine::TaskHandle Bling(int amount, const std::string& id, glm::vec2 screenPos, glm::vec2 screenTargetPos,
                                    std::function<void()> onComplete = nullptr,
                                    const BlingParams* customBlingParams = nullptr);

    void LateUpdate() override;
    void OnDestroy() override;
};

} // namespace korvan
