/*
 * Turns a contact or a direct hit into one break of the obstacle. OnTriggerEnter filters by layer
 * and drops ghosts, the collider overload decides whether the hit counts and how strong it is, and
 * the force overload bursts the parts, plays the sound, adds to the tally and switches the object
 * off. Callers that use the force overload directly bypass the solid check.
 */
#include "world/Destructible.h"

#include "core/AudioManager.h"
#include "core/SessionTally.h"
#include "engine/base/LayerMask.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "world/IDestructiblePart.h"

namespace korvan {

bool Destructible::setLayers = false;
int Destructible::korvanLayer = -1;
int Destructible::shieldLayer = -1;
int Destructible::riderLayer = -1;
int Destructible::pedestrianLayer = -1;
int Destructible::vehicleLayer = -1;

namespace {

glm::vec3 BoardVelocity()
{
    Korvan* k = Korvan::Instance;
    return k && k->movement() ? k->movement()->velocity : glm::vec3(0.0f);
}

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};

} // namespace

void Destructible::Awake()
{
    // The layer numbers are static and looked up once for all obstacles; ResetStatics makes the
    // next Awake look them up again.
    if (setLayers)
        return;
    setLayers = true;
    korvanLayer = engine::LayerMask::NameToLayer("Korvan");
    shieldLayer = engine::LayerMask::NameToLayer("PowerupShield");
    riderLayer = engine::LayerMask::NameToLayer("Rider");
    pedestrianLayer = engine::LayerMask::NameToLayer("Pedestrian");
    vehicleLayer = engine::LayerMask::NameToLayer("Vehicle");
}

// Reads the object's own switch, so an obstacle under a switched-off parent does not count as
// destroyed.
bool Destructible::destroyed() const { return !gameObject()->activeSelf(); }

void Destructible::OnTriggerEnter(engine::Collider& other)
{
    const int layer = other.gameObject()->layer();
    // The layer fields start at -1, so a negative layer could otherwise match one that was never
    // resolved.
    if (layer < 0)
        return;
    // A raced ghost passes through: it replays a run, it does not change the street.
    if (const Korvan* owner = other.gameObject()->GetComponentInParent<Korvan>(true); owner && owner->bGhost)
        return;
    if (layer == korvanLayer || layer == shieldLayer || layer == riderLayer || layer == pedestrianLayer ||
        layer == vehicleLayer)
        Destruct(other, layer);
}

void Destructible::Destruct(engine::Collider& collider, int layer)
{
    // Tested ahead of the solid and trigger checks, which is why the shield breaks solid obstacles
    // too.
    if (layer == shieldLayer) {
        Destruct((BoardVelocity() + UP) * 1.5f);
        return;
    }
    if (solid || collider.isTrigger())
        return;
    if (layer == korvanLayer) {
        // The added up vector gives some lift even at a standstill: a board velocity of (0, 0, 10)
        // becomes a force of (0, 1.5, 15).
        Destruct((BoardVelocity() + UP) * 1.5f);
        return;
    }
    engine::Rigidbody* body = collider.gameObject()->GetComponent<engine::Rigidbody>();
    // A collider without a rigidbody on its own object still breaks the obstacle, but with no
    // force.
    Destruct(body ? (body->velocity() + UP) * 1.5f : glm::vec3(0.0f));
}

void Destructible::Destruct(const glm::vec3& force)
{
    // Breaking switches the object off, so a second hit in the same frame stops here and is not
    // tallied twice.
    if (!gameObject()->activeInHierarchy())
        return;
    if (!gathered_) {
        gathered_ = true;
        destructibleParts.clear();
        // Parts are found by interface, so any component below that implements it takes part.
        for (engine::Component* c : gameObject()->GetComponentsInChildren<engine::Component>())
            if (auto* p = dynamic_cast<IDestructiblePart*>(c))
                destructibleParts.push_back(p);
    }
    for (IDestructiblePart* p : destructibleParts)
        p->Destruct(force);
    if (AudioManager::instance)
        AudioManager::instance->PlaySoundEffect(sfx, true, false, transform());
    SessionTally::Add("destructibles");
    // Comes last because switching off runs OnDisable, which clears the list of parts used above.
    gameObject()->SetActive(false);
}

void Destructible::OnDisable()
{
    destructibleParts.clear();
    gathered_ = false;
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<Destructible>("Destructible"), true);
}

} // namespace korvan
