/*
 * Loads particle effects into pools at startup and hands out their instances on request. Awake
 * feeds each asset to AddEffect, which fills a ring and enters it in the lookups; the public
 * CreateFX overloads find the effect there and end in the one that takes an Effect, which resets
 * and places the next instance. An unknown name or id yields null, so callers must check the
 * result.
 */
#include "world/FXManager.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

FXManager* FXManager::instance = nullptr;

// A pool of three is handed out as 0, 1, 2, 0 and so on. Whether an instance is still playing is
// not checked, so a fourth quick spawn takes over the first one.
engine::ParticleSystem* FXManager::Effect::GetNext()
{
    if (pool.empty())
        return nullptr;
    engine::ParticleSystem* e = pool[static_cast<size_t>(poolIndex)];
    poolIndex = (poolIndex + 1) % static_cast<int>(pool.size());
    return e;
}

std::string FXManager::Folder()
{
    return Global::ResourceRoot() + "/ParticleFX";
}

void FXManager::Awake()
{
    instance = this;
    // The holder has to exist before AddEffect runs, because the copies are parented to it.
    holder = engine::GameObject::Create("FX_Pool");
    if (Global::HasResourceRoot())
        for (const ParticleFX& fx : ParticleFX::LoadFolder(Folder()))
            AddEffect(fx);
}

void FXManager::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

// An effect enters the lookups only once its whole ring is built; a template that fails to load or
// lacks an emitter is logged and its name stays unknown.
void FXManager::AddEffect(const ParticleFX& fx)
{
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load(fx.effectTemplate, &error);
    if (!tpl) {
        engine::Log::Error("particle effect \"" + fx.name + "\": " + error);
        return;
    }
    auto effect = std::make_shared<Effect>();
    effect->fx = fx;
    // At least one copy is made even for a pool size of 0 or less, which keeps the pool[0] reads
    // below valid.
    for (int i = 0; i < std::max(1, fx.poolSize); ++i) {
        engine::GameObject* copy = engine::Instantiate(tpl, holder ? holder->transform() : nullptr);
        auto* ps = copy->GetComponent<engine::ParticleSystem>();
        if (!ps) {
            engine::Log::Error("particle effect \"" + fx.name + "\" has no emitter on its template's root");
            engine::Object::Destroy(copy);
            return;
        }
        copy->SetActive(false);
        effect->pool.push_back(ps);
    }
    // The first copy's colour and material are kept as the authored look, which CreateFX restores
    // on every spawn.
    effect->startColor = effect->pool[0]->main.startColor;
    if (auto* r = effect->pool[0]->GetComponent<engine::ParticleSystemRenderer>())
        effect->startMaterial = r->sharedMaterial();
    effectLookup[fx.name] = effect;
    // An effect with a negative type id can be reached by name only.
    if (fx.typeID >= 0)
        effectLookupByID[fx.typeID] = effect;
}

engine::ParticleSystem* FXManager::CreateFX(int fxID, const glm::vec3& position, const glm::quat& rotation)
{
    auto it = effectLookupByID.find(fxID);
    return it == effectLookupByID.end() ? nullptr : CreateFX(*it->second, position, rotation, true);
}

engine::ParticleSystem* FXManager::CreateFX(const std::string& fx, const glm::vec3& position, const glm::quat& rotation)
{
    auto it = effectLookup.find(fx);
    return it == effectLookup.end() ? nullptr : CreateFX(*it->second, position, rotation, true);
}

engine::ParticleSystem* FXManager::CreateFX(const std::string& fx, const glm::vec3& position, const glm::quat& rotation,
                                            const glm::vec3& force, bool play)
{
    auto it = effectLookup.find(fx);
    if (it == effectLookup.end())
        return nullptr;
    // Spawned without playing so that the force is in place before the first particle is emitted.
    // With play false, the caller gets a prepared emitter and starts it itself.
    engine::ParticleSystem* e = CreateFX(*it->second, position, rotation, false);
    if (!e)
        return nullptr;
    e->velocityOverLifetime.enabled = true;
    e->velocityOverLifetime.x = engine::MinMaxValue(force.x);
    e->velocityOverLifetime.y = engine::MinMaxValue(force.y);
    e->velocityOverLifetime.z = engine::MinMaxValue(force.z);
    if (play)
        e->Play();
    return e;
}

engine::ParticleSystem* FXManager::CreateFX(Effect& effect, const glm::vec3& position, const glm::quat& rotation,
                                            bool play)
{
    engine::ParticleSystem* e = effect.GetNext();
    if (!e)
        return nullptr;
    e->transform()->SetPositionAndRotation(position, rotation);
    // Instances are reused, so changes an earlier caller made to the colour or material are undone
    // here.
    e->main.startColor = effect.startColor;
    if (auto* r = e->GetComponent<engine::ParticleSystemRenderer>())
        r->SetSharedMaterial(effect.startMaterial);
    e->gameObject()->SetActive(true);
    // Clear drops particles left from the previous use, which would otherwise show up along with
    // the new spawn.
    e->Clear();
    if (play)
        e->Play();
    return e;
}

} // namespace korvan
