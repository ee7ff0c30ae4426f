/*
 * Keeps a small pool of vehicle props for one course section and feeds them onto the section's
 * path. Enabling picks the seed and registers with the section; the section's generate callback
 * starts the Spawn task, which fills the pool, sorts the nodes and then places vehicles for as
 * long as it runs. A pooled prop counts as free while it is inactive, so Place and Despawn work by
 * switching props on and off and adjusting the active count. Driving vehicles call back for their
 * steering target and current node. Random choices share one generator, so the order of draws is
 * part of the result.
 */
#include "world/VehicleSpawner.h"

#include "core/ObjectPool.h"

#include <algorithm>
#include <cmath>

#include "course/GenerationRules.h"
#include "course/KorvanThemeInfo.h"
#include "course/SequenceProducer.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "world/Vehicle.h"
#include "world/VehicleControlNode.h"

namespace korvan {

engine::Hook<int32_t()> VehicleSpawner::onGetSeed;
engine::Hook<void(int32_t)> VehicleSpawner::onSetSeed;
engine::Hook<bool()> VehicleSpawner::gameStartedAndIntroOver;
engine::Hook<engine::GameObject*(const std::string&)> VehicleSpawner::takeProp;
engine::Hook<void(engine::GameObject*)> VehicleSpawner::returnProp;
engine::Hook<std::shared_ptr<GenerationRules>()> VehicleSpawner::propRules;
engine::Hook<int32_t()> VehicleSpawner::propRulesState;
// Holds Spawn in its first wait until set; Spawn does not look at it again once past that point.
bool VehicleSpawner::bAllowUpdates = false;

// Shared by the spawners and used just to draw fresh seeds. ResetStatics leaves it alone, so its
// sequence carries on.
engine::SeededRandom& VehicleSpawner::globalSeeder()
{
    static engine::SeededRandom seeder;
    return seeder;
}

void VehicleSpawner::ResetStatics()
{
    onGetSeed.Clear();
    onSetSeed.Clear();
    gameStartedAndIntroOver.Clear();
    takeProp.Clear();
    returnProp.Clear();
    propRules.Clear();
    propRulesState.Clear();
    bAllowUpdates = false;
}

void VehicleSpawner::Awake()
{
    if (engine::Transform* p = transform()->Find("Path")) {
        p->gameObject()->SetActive(true);
        path = p->gameObject()->GetComponent<engine::Spline>();
        if (path) {
            path->SetCheckTransformChanges(false);
            if (path->interpolation() != engine::SplineInterpolation::Linear)
                path->SetInterpolation(engine::SplineInterpolation::Linear);
            if (path->closed())
                path->SetClosed(false);
        }
    }
    // Loaded data may have blanked the axiom, and the producer needs a start symbol.
    if (axiom.empty())
        axiom = DEFAULT_AXIOM;
}

void VehicleSpawner::OnEnable()
{
    // A set section also means the callbacks are registered, so enabling again does not add them
    // twice. TearDown clears it, which lets the next placement register and seed afresh.
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    if ((theme && theme->disableTraffic) || section)
        return;
    // A copy the section pool is making is not on the course yet: it takes
    // its seed when it is first placed, so that a watched run hands the
    // recorded seeds to the same sections whatever the pool held.
    if (ObjectPool::MakingCopy())
        return;
    if (onGetSeed) {
        // A stored 1234 seeds the generator directly and is not reported back; -1 draws a new seed
        // and hands it to onSetSeed.
        const int32_t stored = onGetSeed();
        if (stored == -1) {
            // Drawn in 0..32767 so that the replay's 16-bit field holds it.
            const int32_t fresh = globalSeeder().Next(0, SEED_LIMIT);
            rng = std::make_shared<engine::SeededRandom>(fresh);
            onSetSeed.Invoke(fresh);
        } else {
            rng = std::make_shared<engine::SeededRandom>(stored);
        }
    } else {
        rng = std::make_shared<engine::SeededRandom>();
    }
    section = GetComponentInParent<WorldSection>(true);
    if (!section)
        return;
    // The callbacks hold a handle rather than a bare pointer, so they do nothing if the spawner is
    // gone when the section calls them.
    engine::Ref<VehicleSpawner> self(this);
    section->OnTearDown([self] {
        if (VehicleSpawner* s = self.Get())
            s->TearDown();
    });
    section->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>& sectionRng) {
        if (VehicleSpawner* s = self.Get())
            s->Generate(sectionRng);
    });
}

void VehicleSpawner::OnDestroy()
{
    ClearPool();
}

// The section's generator is ignored; draws come from the spawner's own, so traffic neither
// disturbs nor depends on the section's sequence.
void VehicleSpawner::Generate(const std::shared_ptr<engine::SeededRandom>&)
{
    if (gameObject()->activeInHierarchy())
        StartTask(Spawn());
}

void VehicleSpawner::TearDown()
{
    section = nullptr;
    ClearPool();
}

engine::Task VehicleSpawner::Spawn()
{
    while (!bAllowUpdates || !path || !path->isInitialized())
        co_await engine::NextFrame{};
    // The path does not follow its object by itself: its placement is the
    // one of the section in place now, not where the section's copy was made.
    path->RefreshTransform();
    // The pool is filled before the spawn loop because its draws come first in the generator's
    // sequence, and because an empty pool rules out the opening burst.
    InitPool();
    LoadNodes();
    bool prewarm = !vehicles.empty();
    while (!gameStartedAndIntroOver.InvokeOr(true))
        co_await engine::NextFrame{};
    // While prewarm holds, successful placements follow each other without a wait, so the burst
    // can fill several nodes in one frame. It ends when no prewarm node is left or the active
    // limit is reached.
    for (;;) {
        if (!prewarm) {
            // With delays of 1 and 2 seconds, a draw of 0.25 waits 1.25 seconds. Each later pass
            // draws again, including those that then find the limit reached or no free node.
            const float d = static_cast<float>(rng->NextDouble());
            co_await engine::WaitSeconds(minSpawnDelay + (maxSpawnDelay - minSpawnDelay) * d);
        }
        if (activeVehicles >= maxActiveVehicles) {
            co_await engine::NextFrame{};
            continue;
        }
        const int32_t node = GetRandomSpawn(prewarm);
        if (node < 0) {
            prewarm = false;
            co_await engine::NextFrame{};
            continue;
        }
        const int32_t vehicle = GetNextVehicleIndex();
        if (vehicle < 0) {
            co_await engine::NextFrame{};
            continue;
        }
        Place(node, vehicle);
        if (prewarm && activeVehicles >= maxActiveVehicles)
            prewarm = false;
    }
}

void VehicleSpawner::Place(int32_t nodeIndex, int32_t vehicleIndex)
{
    VehicleControlNode* node = nodes[static_cast<size_t>(nodeIndex)];
    Vehicle* v = vehicles[static_cast<size_t>(vehicleIndex)].Get();
    engine::GameObject* prop = vehicleProps[static_cast<size_t>(vehicleIndex)].Get();
    if (!v || !prop)
        return;
    // Takes the node out of the prewarm choice, so the burst uses each node at most once;
    // LoadNodes frees it again through Clear.
    node->prewarmAllocated = true;
    glm::vec3 position;
    glm::quat rotation;
    GetPositionAndRotation(node->tf, position, rotation);
    v->SetPositionAndRotation(position, rotation * path->transform()->rotation());
    v->currentNode = node;
    v->currentNodeIndex = nodeIndex;
    v->spawner = this;
    // Activated last, so that whatever runs on enabling already finds the position, node and
    // spawner set.
    prop->SetActive(true);
    ++activeVehicles;
}

// Scans the whole ring from a random start: with 4 nodes and a start of 2 the order is 2, 3, 0, 1.
// One number is drawn per call, whatever the outcome, even with no nodes.
int32_t VehicleSpawner::GetRandomSpawn(bool prewarm)
{
    const auto count = static_cast<int32_t>(nodes.size());
    const int32_t start = rng->Next(0, count);
    if (count == 0)
        return -1;
    int32_t i = start;
    do {
        if (nodes[static_cast<size_t>(i)]->CanSpawn(prewarm))
            return i;
        i = (i + 1) % count;
    } while (i != start);
    return -1;
}

int32_t VehicleSpawner::GetNextVehicleIndex()
{
    const auto count = static_cast<int32_t>(vehicles.size());
    const int32_t start = rng->Next(0, count);
    if (count == 0)
        return -1;
    int32_t i = start;
    do {
        engine::GameObject* prop = vehicleProps[static_cast<size_t>(i)].Get();
        // An inactive prop is a free one; a prop that has been destroyed is passed over.
        if (prop && !prop->activeInHierarchy())
            return i;
        i = (i + 1) % count;
    } while (i != start);
    return -1;
}

void VehicleSpawner::InitPool()
{
    // Gives back the props of an earlier fill before their handles are replaced.
    ClearPool();
    std::shared_ptr<GenerationRules> rules = propRules ? propRules() : WorldBuilder::GetPropRules();
    const int32_t state = propRulesState ? propRulesState() : WorldBuilder::GetPropRulesStateForTheme();
    kinds.clear();
    // Each kind gets its own producer with a seed drawn from the generator, and just its first
    // symbol is used. The test comes at the end, so at least one draw is made even with a limit of
    // 0; a missing symbol stops the drawing early.
    do {
        const int32_t seed = rng->Next();
        SequenceProducer producer(rules, axiom, std::make_shared<engine::SeededRandom>(seed), state);
        const std::string* symbol = producer.GetNextSymbol();
        if (!symbol)
            break;
        kinds.push_back(*symbol);
    } while (static_cast<int32_t>(kinds.size()) < maxActiveVehicles);
    for (const std::string& name : kinds) {
        engine::GameObject* prop = takeProp ? takeProp(name)
                                   : WorldBuilder::instance ? WorldBuilder::instance->GetProp(name)
                                                            : nullptr;
        if (!prop)
            continue;
        // Marks the prop as free for GetNextVehicleIndex until Place activates it.
        prop->SetActive(false);
        prop->transform()->SetParent(nullptr);
        engine::Transform* body = prop->transform()->Find("Body");
        Vehicle* v = body ? body->gameObject()->GetComponent<Vehicle>() : nullptr;
        if (!v) {
            // Not a traffic vehicle: handed straight back.
            if (takeProp)
                returnProp.Invoke(prop);
            else if (WorldBuilder::instance)
                WorldBuilder::instance->DespawnProp(prop);
            // Skipped kinds are not replaced, so the pool can end up smaller than the list of
            // kinds.
            continue;
        }
        v->spawner = this;
        // The two lists grow together: one index names a vehicle and its prop in both.
        vehicles.emplace_back(v);
        vehicleProps.emplace_back(prop);
    }
    activeVehicles = 0;
    timeEnabled = engine::Time::GameTime();
}

void VehicleSpawner::LoadNodes()
{
    nodes = GetComponentsInChildren<VehicleControlNode>(false);
    // Refreshes each tf first, since the sort below depends on it.
    for (VehicleControlNode* n : nodes)
        n->Clear(path);
    const bool inverse = inversePath;
    // Puts the nodes in driving order, which UpdateControlNodeIndex relies on. On an inverse path,
    // tf 0.2 and 0.9 get keys 0.8 and 0.1, so 0.9 comes first. Nodes with equal keys keep their
    // found order.
    std::stable_sort(nodes.begin(), nodes.end(), [inverse](const VehicleControlNode* a, const VehicleControlNode* b) {
        const float ka = inverse ? 1.0f - a->tf : a->tf;
        const float kb = inverse ? 1.0f - b->tf : b->tf;
        return ka < kb;
    });
}

void VehicleSpawner::ClearPool()
{
    if (vehicles.empty() && vehicleProps.empty())
        return;
    for (size_t i = 0; i < vehicleProps.size(); ++i) {
        if (i < vehicles.size())
            if (Vehicle* v = vehicles[i].Get())
                v->TearDown();
        engine::GameObject* prop = vehicleProps[i].Get();
        if (!prop)
            continue;
        if (takeProp)
            returnProp.Invoke(prop);
        else if (WorldBuilder::instance)
            WorldBuilder::instance->DespawnProp(prop);
    }
    vehicles.clear();
    vehicleProps.clear();
    activeVehicles = 0;
}

void VehicleSpawner::Despawn(Vehicle& vehicle)
{
    // The vehicle sits on a child of the prop, so the parent is what gets switched off. The
    // handles stay in the pool and the prop can be placed again.
    if (engine::Transform* parent = vehicle.transform()->parent())
        parent->gameObject()->SetActive(false);
    --activeVehicles;
}

float VehicleSpawner::GetNearestPointTF(const glm::vec3& position) const
{
    return path ? path->GetNearestPointTFWorld(position) : 0.0f;
}

float VehicleSpawner::TFToDistance(float tf) const
{
    return path ? path->TFToDistance(tf) : 0.0f;
}

float VehicleSpawner::DistanceToTF(float distance) const
{
    return path ? path->DistanceToTF(distance) : 0.0f;
}

int32_t VehicleSpawner::UpdateControlNodeIndex(int32_t current, float vehicleTf) const
{
    const auto count = static_cast<int32_t>(nodes.size());
    if (count == 0 || current < 0 || current >= count)
        return current;
    // Forward through the nodes the vehicle has reached. The walk ends at
    // the last node of the path: wrapping round to the first would count
    // it as reached (every tf lies beyond it) and so hand back the node the
    // walk started from, and a vehicle would never reach the final node.
    int32_t i = current;
    while (i + 1 < count) {
        const float nextTf = nodes[static_cast<size_t>(i + 1)]->tf;
        const bool notReached = inversePath ? nextTf < vehicleTf : vehicleTf < nextTf;
        if (notReached)
            break;
        ++i;
    }
    return i;
}

VehicleControlNode* VehicleSpawner::GetControlNode(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(nodes.size()) ? nodes[static_cast<size_t>(index)] : nullptr;
}

// Needs a path, unlike the lookups above; Place meets this because Spawn waits for the path first.
void VehicleSpawner::GetPositionAndRotation(float tf, glm::vec3& position, glm::quat& rotation) const
{
    position = path->ToWorld(path->InterpolateFast(tf));
    rotation = path->OrientationFast(tf, inversePath);
}

void VehicleSpawner::UpdateTargets(Vehicle& vehicle)
{
    if (!path)
        return;
    const glm::vec3 lookAhead = vehicle.lookAhead ? vehicle.lookAhead->position() : vehicle.transform()->position();
    const float tf = GetNearestPointTF(lookAhead);
    float d = TFToDistance(tf);
    const float length = path->length();
    if (!inversePath) {
        // Wraps at the path's end: on a length of 100, distance 98 plus 4 gives 2. The inverse
        // branch mirrors this, with 2 minus 4 giving 98.
        d = length > 0.0f ? std::fmod(d + vehicle.lookAheadDistance, length) : 0.0f;
    } else {
        d -= vehicle.lookAheadDistance;
        if (d < 0.0f)
            d += length;
    }
    const glm::quat rotation = path->OrientationFast(DistanceToTF(d), inversePath) * path->transform()->rotation();
    glm::vec3 target = path->ToWorld(path->InterpolateByDistanceFast(d));
    // Smooth noise over time makes the target drift sideways, so vehicles do not follow the exact
    // centre line. Time counts from when the pool was filled.
    const float n = engine::Mathf::PerlinNoise((engine::Time::GameTime() - timeEnabled) * 0.5f, 0.0f);
    const glm::vec3 left = rotation * glm::vec3(-1.0f, 0.0f, 0.0f);
    const glm::vec3 right = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    // Blends from one unit left to one unit right: noise of 0.25 gives half a unit left, 0.5 the
    // centre. The clamp keeps the shift within one unit.
    target += left + (right - left) * std::clamp(n, 0.0f, 1.0f);
    vehicle.currentTarget = target;
    // Uses the tf of the look-ahead point itself, without the added distance, so a node takes
    // effect when that point reaches it.
    vehicle.currentNodeIndex = UpdateControlNodeIndex(vehicle.currentNodeIndex, tf);
    vehicle.currentNode = GetControlNode(vehicle.currentNodeIndex);
}

} // namespace korvan
