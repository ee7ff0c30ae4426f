/*
 * Keeps the list of attachables held by a body point in step with their transform parents. Attach
 * and Detatch change both together, and Despawn empties the list from the back.
 */
#include "rider/AttachPoint.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/SphereCollider.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/KorvanAttachable.h"
#include "rider/Rider.h"

namespace korvan {

// The cutoff in degrees as a cosine: 45 gives about 0.707, and a wider angle gives a smaller
// limit.
float AttachPoint::angleLimit() const
{
    return std::cos(attractAngleCuttoff * 3.14159265358979f / 180.0f);
}

void AttachPoint::Awake()
{
    sphereCollider = GetComponent<engine::SphereCollider>();
}

bool AttachPoint::AllowAttach(const KorvanAttachable& attachable) const
{
    // The run's own player comes first, with the shared instance as fallback. If neither exists,
    // only the type decides.
    Korvan* player = Korvan::runKorvan.Invoke();
    if (!player)
        player = Korvan::Instance;
    if (player && player->rider() && player->rider()->hasAttachment())
        return false;
    return attachable.type == type;
}

void AttachPoint::Attach(KorvanAttachable& attachable)
{
    // A second attach of the same object is ignored, so the list holds no duplicates.
    if (std::find(attachables.begin(), attachables.end(), &attachable) != attachables.end())
        return;
    attachable.transform()->SetParent(transform(), true);
    attachables.push_back(&attachable);
}

void AttachPoint::Detatch(KorvanAttachable& attachable, engine::Transform* newParent)
{
    auto it = std::find(attachables.begin(), attachables.end(), &attachable);
    if (it == attachables.end())
        return;
    attachables.erase(it);
    attachable.transform()->SetParent(newParent, true);
}

void AttachPoint::Despawn()
{
    while (!attachables.empty()) {
        KorvanAttachable* last = attachables.back();
        // The size is compared because despawning may already have removed the entry through
        // Detatch.
        const size_t before = attachables.size();
        last->Despawn();
        // One that was drawn in but not yet attached does not let go by
        // itself; it is dropped here so the loop ends.
        if (attachables.size() == before)
            Detatch(*last, nullptr);
    }
}

} // namespace korvan
