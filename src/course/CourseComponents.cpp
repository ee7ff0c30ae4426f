/*
 * Fills the engine's component registry with the course's types, each under a string key. The keys
 * are what connects template data to C++ classes, so registration has to come before a template
 * that uses them is loaded. CourseStage::Build keeps to this by calling the function before
 * anything else.
 */
#include "course/CourseComponents.h"

#include "course/BakedPropMesh.h"
#include "course/CrashZone.h"
#include "course/FaceCamera.h"
#include "course/FallZone.h"
#include "course/ForceAffector.h"
#include "course/ForceZone.h"
#include "course/GroundOffset.h"
#include "course/KorvanWorldSection.h"
#include "course/LodFilter.h"
#include "course/RandomProp.h"
#include "course/RandomPropField.h"
#include "course/RespawnPoint.h"
#include "course/RotateEffect.h"
#include "course/Rotator.h"
#include "course/RuleProp.h"
#include "course/SectionModeProp.h"
#include "course/SectionPath.h"
#include "course/SkinnedMeshBaker.h"
#include "course/TransformOscillator.h"
#include "course/TriggerEnable.h"
#include "course/TriggerZone.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Types are listed explicitly: a new component that templates should name needs its own include
// and its own entry here.
void RegisterCourseComponents()
{
    using engine::ComponentRegistry;
    // The key is plain text, independent of the C++ name. If a class is renamed, its key must stay
    // the same or existing templates no longer match it.
    ComponentRegistry::Register<WorldSection>("WorldSection");
    ComponentRegistry::Register<KorvanWorldSection>("KorvanWorldSection");
    ComponentRegistry::Register<SectionPath>("SectionPath");
    ComponentRegistry::Register<RuleProp>("RuleProp");
    ComponentRegistry::Register<SectionModeProp>("SectionModeProp");
    ComponentRegistry::Register<WorldBuilder>("WorldBuilder");
    // Field names are separate as well: this class's RegisterFields exposes bakeConfigPath as
    // "bakeConfig".
    ComponentRegistry::Register<BakedPropMesh>("BakedPropMesh");
    ComponentRegistry::Register<SkinnedMeshBaker>("SkinnedMeshBaker");
    ComponentRegistry::Register<LodFilter>("LodFilter");
    ComponentRegistry::Register<CrashZone>("CrashZone");
    ComponentRegistry::Register<FallZone>("FallZone");
    ComponentRegistry::Register<FaceCamera>("FaceCamera");
    ComponentRegistry::Register<ForceAffector>("ForceAffector");
    ComponentRegistry::Register<ForceZone>("ForceZone");
    ComponentRegistry::Register<GroundOffset>("GroundOffset");
    ComponentRegistry::Register<RandomProp>("RandomProp");
    ComponentRegistry::Register<RandomPropField>("RandomPropField");
    ComponentRegistry::Register<RespawnPoint>("RespawnPoint");
    ComponentRegistry::Register<RotateEffect>("RotateEffect");
    ComponentRegistry::Register<Rotator>("Rotator");
    ComponentRegistry::Register<TransformOscillator>("TransformOscillator");
    ComponentRegistry::Register<TriggerEnable>("TriggerEnable");
    ComponentRegistry::Register<TriggerZone>("TriggerZone");
}

} // namespace korvan
