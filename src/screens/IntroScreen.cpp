/*
 * Makes IntroScreen available to the component registry and tallies screens.Intro each time the
 * screen is enabled.
 */
#include "screens/IntroScreen.h"

#include "core/SessionTally.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

namespace {
const bool IntroScreenRegistered = (engine::ComponentRegistry::Register<IntroScreen>("IntroScreen"), true);
}

void IntroScreen::Enabled()
{
    SessionTally::Add("screens.Intro");
}

} // namespace korvan
