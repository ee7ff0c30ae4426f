/*
 * Keeps a speed label in step with the speed that ScreenServices reports. Each Update converts and
 * truncates that speed, compares it with lastValue and rewrites the text only when the whole
 * number has changed. Start puts lastValue back to -1, so a first reading of 0 or more gets
 * written.
 */
#include "screens/UISpeed.h"

#include "engine/scene/ComponentRegistry.h"

#include <cmath>

#include "engine/ui/Text.h"
#include "screens/ScreenServices.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool UISpeedRegistered = (engine::ComponentRegistry::Register<UISpeed>("UISpeed"), true);
}

std::string_view UISpeed::GetUnit(Unit unit)
{
    switch (unit) {
    case Unit::KmPerHour: return "km/h";
    case Unit::MilesPerHour: return "m/h";
    case Unit::MetersPerSecond: return "m/sec";
    case Unit::ZindlesPerHour: return "zd/h";
    }
    return "";
}

float UISpeed::Convert(Unit unit, float metresPerSecond)
{
    // 10 m/s gives 36 km/h, 22.3694 m/h or, at two thirds of the km/h figure, 24 zd/h.
    switch (unit) {
    case Unit::KmPerHour: return metresPerSecond * 3.6f;
    case Unit::MilesPerHour: return metresPerSecond * 2.23694f;
    case Unit::MetersPerSecond: return metresPerSecond;
    case Unit::ZindlesPerHour: return metresPerSecond * 0.6666667f * 3.6f;
    }
    return metresPerSecond;
}

std::string UISpeed::Readout(Unit unit, float metresPerSecond)
{
    // The fraction is dropped towards zero, so 9.99 m/s, which is 35.964 km/h, reads 35km/h.
    int v = static_cast<int>(std::trunc(Convert(unit, metresPerSecond)));
    return Translation::FormatText("{0}", {v}) + std::string(GetUnit(unit));
}

void UISpeed::Update()
{
    if (!ScreenServices::current)
        return;
    float speed = ScreenServices::current->forwardSpeed();
    int v = static_cast<int>(std::trunc(Convert(unit, speed)));
    if (v == lastValue)
        return;
    lastValue = v;
    if (text)
        text->SetText(Readout(unit, speed));
}

} // namespace korvan
