#pragma once

#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
class Text;
}

namespace korvan {

// The rider's forward speed in a chosen unit, a whole number followed
// directly by the unit text.
class UISpeed : public engine::Component {
public:
    enum class Unit { KmPerHour = 0, MilesPerHour = 1, MetersPerSecond = 2, ZindlesPerHour = 3 };

    static void RegisterFields(engine::ComponentFields<UISpeed>& f) { f.Field("text", &UISpeed::text); }

    Unit unit = Unit::KmPerHour;
    engine::Ref<engine::Text> text;
    int lastValue = -1;

    // The unit text; empty for a unit outside the four.
    static std::string_view GetUnit(Unit unit);
    // Metres per second in the unit (unchanged for a unit outside the four).
    static float Convert(Unit unit, float metresPerSecond);
    // The readout for a speed: the truncated converted number and the unit.
    static std::string Readout(Unit unit, float metresPerSecond);

    void Start() override { lastValue = -1; }
    void Update() override;
};

} // namespace korvan
