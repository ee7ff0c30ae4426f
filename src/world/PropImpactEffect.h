#pragma once

#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Plays a particle effect where a prop is knocked loose: it listens to the
// unground event of every ungroundable object below it.
class PropImpactEffect : public engine::Component {
public:
    std::string particleFx;
    int impacts = 0;

    static void RegisterFields(engine::ComponentFields<PropImpactEffect>& f)
    {
        f.Field("particleFx", &PropImpactEffect::particleFx);
    }

    void Impact();

    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<std::pair<engine::Event<>*, engine::EventToken>> subscriptions_;
};

} // namespace korvan
