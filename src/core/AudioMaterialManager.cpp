/*
 * Chooses a clip by surface and action and sends it to a looping or a one-shot channel. LoadClips
 * fills a table with a row per surface; ScanMaterial sets the current row, PlayAction supplies the
 * column, and ClipFor joins the two. Both channels start null and each use allows for that, so
 * without them nothing sounds.
 */
#include "core/AudioMaterialManager.h"

#include "core/AudioMaterial.h"
#include "core/AudioTools.h"
#include "core/SessionTally.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

// Both name lists follow the numeric order of their enums, which index them directly.
constexpr const char* TYPE_NAMES[] = {"Stone", "Metal", "Wood"};
constexpr const char* ACTION_NAMES[] = {"Skating", "Skidding", "Land", "Jump", "Hit", "Grind"};

} // namespace

void AudioMaterialManager::LoadClips(const std::string& folder)
{
    materials.clear();
    for (int t = 0; t < 3; ++t) {
        Material m;
        m.type = static_cast<Material::Type>(t);
        for (int a = 0; a < ACTION_COUNT; ++a) {
            // For t = 1 and a = 2 this gives folder + "Metal_Land"; folder must bring its own
            // trailing slash.
            const std::string path = folder + TYPE_NAMES[t] + "_" + ACTION_NAMES[a];
            // A missing file leaves the entry empty, which AudioTools later skips.
            if (engine::Resources::Exists(path + ".wav"))
                m.audio[static_cast<size_t>(a)] = engine::AudioClip::Load(path);
        }
        materials.push_back(std::move(m));
    }
}

float AudioMaterialManager::volume() const { return loopChannel ? loopChannel->volume() : 0.0f; }

const engine::AudioClipRef& AudioMaterialManager::ClipFor(Action action) const
{
    static const engine::AudioClipRef none;
    const auto t = static_cast<size_t>(material);
    const auto a = static_cast<size_t>(action);
    // Before LoadClips the table has no rows, so this check also covers playing too early.
    if (t >= materials.size() || a >= ACTION_COUNT)
        return none;
    return materials[t].audio[a];
}

void AudioMaterialManager::PlayAction(Action action)
{
    if (action == Action::Skating || action == Action::Skidding) {
        AudioTools::Loop(loopChannel, ClipFor(action), true);
        lastLoop = action;
        return;
    }
    AudioTools::Play(fxChannel, ClipFor(action));
    if (ClipFor(action))
        SessionTally::Add(std::string("surface-sounds.") + TYPE_NAMES[static_cast<int>(material)]);
}

void AudioMaterialManager::Stop()
{
    if (loopChannel)
        loopChannel->Stop();
    if (fxChannel)
        fxChannel->Stop();
}

void AudioMaterialManager::ScanMaterial()
{
    engine::RaycastHit hit;
    // The ray follows the board's own down direction, so it tilts with the board. A miss keeps the
    // last material.
    if (!engine::Physics::Raycast(transform()->position(), -transform()->up(), hit, SCAN_DISTANCE, scanMask.value))
        return;
    if (!hit.collider)
        return;
    const AudioMaterial* marker = hit.collider->gameObject()->GetComponent<AudioMaterial>();
    // Leaving on an unchanged material keeps repeated scans from restarting the loop.
    if (!marker || marker->type == material)
        return;
    material = marker->type;
    AudioTools::Loop(loopChannel, ClipFor(lastLoop), true);
}

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<AudioMaterialManager>("AudioMaterialManager"), true);
const bool markerByName = (engine::ComponentRegistry::Register<AudioMaterial>("AudioMaterial"), true);
} // namespace

} // namespace korvan
