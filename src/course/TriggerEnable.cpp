/*
 * Flips two groups of objects on the first accepted trigger contact and then ignores further ones
 * until OnEnable resets it. Awake looks up the layer numbers once for all instances.
 */
#include "course/TriggerEnable.h"

#include "engine/base/LayerMask.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace korvan {

bool TriggerEnable::setLayers = false;
int TriggerEnable::korvanLayer = -1;
int TriggerEnable::riderLayer = -1;

void TriggerEnable::Awake()
{
    if (setLayers)
        return;
    setLayers = true;
    korvanLayer = engine::LayerMask::NameToLayer("Korvan");
    riderLayer = engine::LayerMask::NameToLayer("Rider");
}

void TriggerEnable::OnEnable()
{
    if (!resetOnEnable)
        return;
    // An object in both lists ends up active here and inactive after the trigger, since the second
    // loop wins.
    for (auto& o : objectsToEnable)
        if (o)
            o->SetActive(false);
    for (auto& o : objectsToDisable)
        if (o)
            o->SetActive(true);
    triggered = false;
}

void TriggerEnable::OnTriggerEnter(engine::Collider& other)
{
    if (triggered)
        return;
    const int layer = other.gameObject()->layer();
    // The >= 0 tests keep an unresolved layer, left at -1, from matching.
    const bool riderLayerHit = (layer == korvanLayer && korvanLayer >= 0) || (layer == riderLayer && riderLayer >= 0);
    engine::Rigidbody* body = other.attachedRigidbody();
    // A collider without a rigidbody passes this test.
    if (!riderLayerHit && body && body->isKinematic())
        return;
    for (auto& o : objectsToEnable)
        if (o)
            o->SetActive(true);
    for (auto& o : objectsToDisable)
        if (o)
            o->SetActive(false);
    triggered = true;
}

} // namespace korvan
