#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/base/Color.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "world/ParticleFX.h"

namespace engine {
class GameObject;
class ParticleSystem;
} // namespace engine

namespace korvan {

// The game scene's short-lived particle effects: every asset under
// ResourceRoot + "/ParticleFX" gets a fixed ring of hidden instances under
// the holder "FX_Pool" when the manager is created; a spawn hands out the
// ring's least recently used instance, placed, reset to its authored colour
// and material, cleared and played. Nothing is created while playing.
class FXManager : public engine::Component {
public:
    struct Effect {
        ParticleFX fx;
        engine::Color startColor;
        engine::MaterialRef startMaterial;
        std::vector<engine::ParticleSystem*> pool;
        int poolIndex = 0;

        engine::ParticleSystem* GetNext();
    };

    static FXManager* instance;

    // By asset name and by type id (a later asset with an id replaces an earlier one).
    std::map<std::string, std::shared_ptr<Effect>> effectLookup;
    std::map<int, std::shared_ptr<Effect>> effectLookupByID;
    engine::GameObject* holder = nullptr;

    static std::string Folder();

    // Adds one asset's ring (creation loads the whole folder through it).
    void AddEffect(const ParticleFX& fx);

    engine::ParticleSystem* CreateFX(int fxID, const glm::vec3& position, const glm::quat& rotation);
    engine::ParticleSystem* CreateFX(const std::string& fx, const glm::vec3& position, const glm::quat& rotation);
    engine::ParticleSystem* CreateFX(const std::string& fx, const glm::vec3& position, const glm::quat& rotation,
                                     const glm::vec3& force, bool play);
    engine::ParticleSystem* CreateFX(Effect& effect, const glm::vec3& position, const glm::quat& rotation, bool play);

    void Awake() override;
    void OnDestroy() override;
};

} // namespace korvan
