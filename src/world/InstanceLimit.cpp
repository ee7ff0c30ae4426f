/*
 * Shares a fixed number of detailed places among the copies through static state. OnEnable makes a
 * first choice from the distance ahead; then in each frame Update has the copies nominate the
 * farthest shown and the nearest unshown one, and LateUpdate lets those two act on it. A place is
 * held exactly while shown is true, so each change of shown must change count with it.
 */
#include "world/InstanceLimit.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"

namespace korvan {

int InstanceLimit::count = 0;
InstanceLimit* InstanceLimit::furthestShown = nullptr;
InstanceLimit* InstanceLimit::closestNonShown = nullptr;

void InstanceLimit::ResetStatics()
{
    count = 0;
    furthestShown = nullptr;
    closestNonShown = nullptr;
}

void InstanceLimit::HighQuality()
{
    if (mesh)
        mesh->SetActive(true);
    if (lod)
        lod->SetActive(false);
}

void InstanceLimit::LowQuality()
{
    if (mesh)
        mesh->SetActive(false);
    if (lod)
        lod->SetActive(true);
}

// Without a mesh the answer comes from the LOD alone; with neither object it is true.
bool InstanceLimit::isHighQuality() const { return mesh ? mesh->activeSelf() : !lod || !lod->activeSelf(); }

void InstanceLimit::OnEnable()
{
    engine::Transform* m = transform()->Find("Body/Mesh");
    engine::Transform* l = transform()->Find("Body/LOD");
    mesh = m ? m->gameObject() : nullptr;
    lod = l ? l->gameObject() : nullptr;
    Korvan* k = Korvan::Instance;
    if (!k)
        return;
    target = k->rider() && k->rider()->pelvis ? k->rider()->pelvis : k->transform();
    const float ahead = transform()->position().z - target->position().z;
    // Already behind the rider: detailed, but without taking a place.
    if (ahead < 0.0f) {
        shown = false;
        HighQuality();
    } else if (count <= LIMIT - 1 && ahead < HIGH_QUALITY_DISTANCE) {
        shown = true;
        ++count;
        HighQuality();
    } else {
        shown = false;
        LowQuality();
    }
}

void InstanceLimit::Update()
{
    if (!target)
        return;
    const float ahead = transform()->position().z - target->position().z;
    if (ahead > HIGH_QUALITY_DISTANCE) {
        if (shown) {
            if (furthestShown == this)
                furthestShown = nullptr;
            LowQuality();
            shown = false;
            --count;
        }
    } else if (ahead > 0.0f) {
        // Both nominations compare plain z, which gives the same order as the distance to the
        // shared target.
        if (shown) {
            if (!furthestShown || furthestShown->transform()->position().z < transform()->position().z)
                furthestShown = this;
        } else if (!closestNonShown || closestNonShown->transform()->position().z > transform()->position().z) {
            closestNonShown = this;
        }
    } else if (shown) {
        // Passed: it keeps its detailed body but frees its place.
        shown = false;
        --count;
        if (furthestShown == this)
            furthestShown = nullptr;
    }
}

void InstanceLimit::LateUpdate()
{
    if (!target)
        return;
    if (closestNonShown == this && count <= LIMIT - 1) {
        closestNonShown = nullptr;
        shown = true;
        ++count;
        HighQuality();
    } else if (furthestShown == this && closestNonShown &&
               closestNonShown->transform()->position().z < transform()->position().z) {
        furthestShown = nullptr;
        shown = false;
        --count;
        LowQuality();
    }
}

// Frees the place and clears the shared pointers, which would otherwise go on naming a disabled
// copy.
void InstanceLimit::OnDisable()
{
    if (shown) {
        --count;
        shown = false;
    }
    if (closestNonShown == this)
        closestNonShown = nullptr;
    if (furthestShown == this)
        furthestShown = nullptr;
}

namespace {
// The comma expression runs the registration during static initialisation and yields true for the
// constant.
const bool registeredByName = (engine::ComponentRegistry::Register<InstanceLimit>("InstanceLimit"), true);
}

} // namespace korvan
