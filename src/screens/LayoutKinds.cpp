// The framework's small components that the screens' layouts place by
// name (those the world's templates use register with their own code):
// palette colours, safe-area margins, scalers, scroll views, layouts,
// display and timing helpers.
#include "engine/scene/ComponentRegistry.h"
#include "ui/AE_CallEvent.h"
#include "ui/AE_CoinBling.h"
#include "ui/AE_DisableObject.h"
#include "ui/AE_PlaySound.h"
#include "ui/AE_SendMessage.h"
#include "ui/AspectRatioFitterScaler.h"
#include "ui/AspectRatioScaler.h"
#include "ui/BlinkObject.h"
#include "ui/DeviceMargin.h"
#include "ui/DeviceMarginElement.h"
#include "ui/DimButtonHierarchy.h"
#include "ui/DragInputZone.h"
#include "ui/DynamicGridLayout.h"
#include "ui/DynamicGridLayoutGroup.h"
#include "ui/DynamicGridLayoutGroupLegacy.h"
#include "ui/FPSCounter.h"
#include "ui/IgnoreLayout.h"
#include "ui/ImageColourCycle.h"
#include "ui/ObjectSpacer.h"
#include "ui/RadialLayoutGroup.h"
#include "ui/RawImagePreserveAspect.h"
#include "ui/RecordingIndicator.h"
#include "ui/ScrollToSelected.h"
#include "ui/TimedDisableOnEnable.h"
#include "ui/UIPaletteGraphic.h"
#include "ui/ZindleScrollRect.h"

namespace korvan {

namespace {

// Registers T under the name unless the registry already has an entry for it, in which case the
// earlier entry stays and this call does nothing. The test looks at the name alone, not at the
// type behind it.
template <class T>
void Kind(const char* name)
{
    if (!engine::ComponentRegistry::Find(name))
        engine::ComponentRegistry::Register<T>(name);
}

// Layouts ask for these components by the strings, not by the C++ names. When a class is renamed
// its string has to stay, or the layouts that place it no longer find it.
bool RegisterLayoutKinds()
{
    Kind<UIPaletteGraphic>("UIPaletteGraphic");
    Kind<DeviceMargin>("DeviceMargin");
    Kind<DeviceMarginElement>("DeviceMarginElement");
    Kind<AspectRatioScaler>("AspectRatioScaler");
    Kind<AspectRatioFitterScaler>("AspectRatioFitterScaler");
    Kind<RawImagePreserveAspect>("RawImagePreserveAspect");
    Kind<RecordingIndicator>("RecordingIndicator");
    Kind<ZindleScrollRect>("ZindleScrollRect");
    Kind<ScrollToSelected>("ScrollToSelected");
    Kind<DynamicGridLayout>("DynamicGridLayout");
    Kind<RadialLayoutGroup>("RadialLayoutGroup");
    Kind<DynamicGridLayoutGroup>("DynamicGridLayoutGroup");
    Kind<DynamicGridLayoutGroupLegacy>("DynamicGridLayoutGroupLegacy");
    Kind<DimButtonHierarchy>("DimButtonHierarchy");
    Kind<DragInputZone>("DragInputZone");
    Kind<IgnoreLayout>("IgnoreLayout");
    Kind<ObjectSpacer>("ObjectSpacer");
    Kind<FPSCounter>("FPSCounter");
    Kind<ImageColourCycle>("ImageColourCycle");
    Kind<BlinkObject>("BlinkObject");
    Kind<TimedDisableOnEnable>("TimedDisableOnEnable");
    // Animation events' targets.
    Kind<AE_CallEvent>("AE_CallEvent");
    Kind<AE_CoinBling>("AE_CoinBling");
    Kind<AE_DisableObject>("AE_DisableObject");
    Kind<AE_PlaySound>("AE_PlaySound");
    Kind<AE_SendMessage>("AE_SendMessage");
    // The value says nothing about success; it exists so that a constant can be initialised from
    // the call.
    return true;
}

// The initialiser does the work, during static initialisation; the constant itself isn't read
// here. C++ sets no order between this and the initialisers of other source files, so whether Kind
// finds a name already taken can depend on how the program is linked.
const bool layoutKindsRegistered = RegisterLayoutKinds();

} // namespace

} // namespace korvan
