/*
 * Sets up the parts of a run that depend on the theme, the layer table, the saved head start and
 * the object pools. The functions keep no state of their own; what lasts between runs is the head
 * start setting in Prefs. The state machine applies the lighting and the culling distances while
 * it builds the scene, and the head start once gameplay begins.
 */
#include "flow/RunSetup.h"

#include "core/IWarmable.h"
#include "core/ObjectPool.h"
#include "course/ThemeInfo.h"
#include "engine/render/Light.h"
#include "engine/render/Shader.h"
#include "engine/scene/Transform.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Log.h"
#include "engine/base/SeededRandom.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "world/PowerupData.h"
#include "world/PowerupDataSet.h"
#include "world/PowerupManager.h"

namespace korvan {

void RunSetup::ApplyLighting(const ThemeInfo* theme, engine::Transform* mainLights)
{
    if (theme) {
        theme->ApplyFogSettings();
        theme->ApplyAmbientLightSettings();
        // A light node without a Light component is still turned, but nothing is coloured.
        if (theme->overrideLighting && mainLights) {
            mainLights->SetLocalEulerAngles(theme->lightRotation);
            if (auto* light = mainLights->gameObject()->GetComponent<engine::Light>()) {
                light->color = theme->lightColor;
                light->intensity = theme->lightIntensity;
            }
        }
    }
    engine::Shader::SetGlobalColor("globalColor", engine::Color::White());
}

std::vector<float> RunSetup::CullDistances()
{
    // Indexed by layer number, not by table order; zero means the far plane.
    std::vector<float> distances(engine::LayerMask::LAYER_COUNT, 0.0f);
    for (const CullDistance& entry : CULL_DISTANCES) {
        const int layer = engine::LayerMask::NameToLayer(entry.layer);
        // Also keeps a negative layer from becoming a huge index in the cast below.
        if (layer < 0 || layer >= engine::LayerMask::LAYER_COUNT) {
            engine::Log::Warning(std::string("cull distances: no layer \"") + entry.layer + "\"");
            continue;
        }
        distances[static_cast<size_t>(layer)] = entry.distance;
    }
    return distances;
}

std::string RunSetup::ApplyHeadstart(PowerupManager* manager)
{
    const std::string key = engine::Prefs::GetString(HEAD_START_SETTING, "");
    if (key.empty())
        return {};
    const PowerupDataSet* set = PowerupDataSet::instance();
    // Looked up before the manager is checked, so an unknown name is cleared even in a run without
    // powerups.
    const PowerupData* data = set ? set->GetData(key) : nullptr;
    if (!data) {
        // A name from an older or damaged setting: it can never apply.
        engine::Log::Warning("head start: no powerup \"" + key + "\"; ignored");
        engine::Prefs::SetString(HEAD_START_SETTING, "");
        return {};
    }
    // Kept for a run that has its powerups: the player paid for it.
    if (!manager) {
        engine::Log::Warning("head start: no powerup manager in the run; \"" + key + "\" kept");
        return {};
    }
    manager->ActivatePowerup(key, data->maxDuration);
    // Cleared once spent, or the next run would start the same powerup again.
    engine::Prefs::SetString(HEAD_START_SETTING, "");
    PowerupManager::addClaimedPickupToCurrent(key, data->maxDuration);
    return key;
}

int RunSetup::Warm(ObjectPool& pool, std::string_view name, int max, int32_t seed)
{
    engine::SeededRandom random(seed);
    std::vector<engine::GameObject*> taken;
    // The copies are held until all are warmed, since one released inside the loop could be handed
    // out again. With max 5 and a pool that supplies 3, the fourth request ends the loop and 3 is
    // returned; a max of zero or less takes none.
    for (int i = 0; i < max; ++i) {
        engine::GameObject* copy = pool.GetObject(name);
        if (!copy)
            break;
        taken.push_back(copy);
        copy->SetActive(true);
        for (IWarmable* w : copy->GetComponents<IWarmable>())
            w->Warm(random);
    }
    for (engine::GameObject* copy : taken)
        pool.ReleaseObject(copy);
    return static_cast<int>(taken.size());
}

} // namespace korvan
