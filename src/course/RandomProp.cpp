/*
 * Fills a spot in a section with props when the section generates, and hands them back at
 * teardown. OnEnable registers both callbacks on the parent section. Generate then expands the
 * axiom and passes each symbol to SpawnProp, which reads the prefix characters, takes a prop from
 * the builder and places it. Expansion and placement draw from the same generator, so adding,
 * removing or reordering a draw changes the layout a seed gives from there on.
 */
#include "course/RandomProp.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "course/BoxBounds.h"
#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/Log.h"
#include "engine/base/Quaternion.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

void RandomProp::Awake()
{
    areaBox = GetComponent<engine::BoxCollider>();
}

void RandomProp::OnEnable()
{
    // A set section means the callbacks are already registered; TearDown clears it, so the next
    // enable registers them again.
    if (section)
        return;
    WorldSection* found = gameObject()->GetComponentInParent<WorldSection>(true);
    if (!found)
        return;
    section = found;
    engine::Ref<RandomProp> self(this);
    found->OnTearDown([self] {
        if (self)
            self->TearDown();
    });
    found->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>& rng) {
        if (self)
            self->Generate(rng);
    });
}

void RandomProp::Generate(const std::shared_ptr<engine::SeededRandom>& rng)
{
    if (!gameObject()->activeInHierarchy())
        return;
    auto grammar = WorldBuilder::GetPropRules();
    if (!grammar)
        return;
    // Without a current theme the state stays 0, so conditional rules are judged with no bits set.
    int32_t state = 0;
    if (ThemeInfo* theme = ThemeInfo::current())
        state = grammar->GetLogicState(theme->stateFlags);
    SequenceProducer producer(grammar, axiom, rng, state);
    while (const std::string* symbol = producer.GetNextSymbol())
        SpawnProp(*symbol, *rng);
}

void RandomProp::SpawnProp(std::string_view symbol, engine::SeededRandom& rng)
{
    glm::vec3 base = transform()->position();
    // base and h serve the ground ray alone: it starts 4 units above this object or, with a box,
    // at the top of the box over its minimum corner. Without snapToGround the prop stays at this
    // object's origin.
    float h = 4.0f;
    if (areaBox) {
        const engine::Bounds b = WorldBoxBounds(*areaBox);
        base = b.min();
        h = b.size().y;
    }
    bool yaw = false, quarter = false, half = false, align = false, zero = false, noScale = false;
    // Prefix characters may come in any order and number, and the first other character starts the
    // name: "*^Tree" sets yaw and align and leaves "Tree".
    size_t i = 0;
    for (; i < symbol.size() && controlChars.find(symbol[i]) != std::string_view::npos; ++i) {
        switch (symbol[i]) {
        case '*': yaw = true; break;
        case '+': quarter = true; break;
        case '-': half = true; break;
        case '^': align = true; break;
        case '|': zero = true; break;
        case '~': noScale = true; break;
        default: break;
        }
    }
    const std::string_view name = symbol.substr(i);
    if (name.empty() || !WorldBuilder::instance)
        return;
    engine::GameObject* prop = WorldBuilder::instance->GetProp(name);
    if (!prop) {
        engine::Log::Warning("RandomProp \"" + gameObject()->name() + "\": no prop template \"" + std::string(name) + "\"");
        return;
    }
    engine::Transform* t = prop->transform();
    t->SetParent(transform(), false);
    t->SetLocalPosition(glm::vec3(0.0f));
    // A pooled prop comes back turned as it was last placed; placement
    // starts from its template's orientation so a seed always gives the same result.
    if (engine::GameObject* prefab = WorldBuilder::instance->GetPrefab(name))
        t->SetLocalRotation(prefab->transform()->localRotation());

    glm::vec3 normal(0.0f);
    if (snapToGround) {
        engine::Physics::SyncTransforms();
        // Kept when the ray misses, which puts the prop at the bottom of the box, or at this
        // object's own height without one.
        float height = base.y;
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(base + glm::vec3(0.0f, h, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), hit, h,
                                     LayerGround.value)) {
            height = hit.point.y;
            normal = hit.normal;
        }
        t->SetPosition(glm::vec3(base.x, height, base.z));
    }
    if (align) {
        // A zero normal means that no ray was cast or none hit, so the tilt is skipped; the
        // quarter turn below is drawn either way.
        if (glm::dot(normal, normal) > 0.0f)
            t->SetRotation(engine::Quaternion::FromToRotation(t->up(), normal) * t->rotation());
        t->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), static_cast<float>(rng.Next(4)) * 90.0f);
    }
    // At most one of these applies: '|' wins over '*', then '-', then '+'. The first two overwrite
    // the rotation, including what '^' did, while the other two turn the prop further.
    if (zero)
        t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    else if (yaw)
        t->SetLocalEulerAngles(glm::vec3(0.0f, static_cast<float>(rng.NextDouble()) * 360.0f, 0.0f));
    else if (half)
        t->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), 180.0f);
    else if (quarter)
        t->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), static_cast<float>(rng.Next(4)) * 90.0f);

    if (randomScale && !noScale) {
        const float factor = minScale + (maxScale - minScale) * static_cast<float>(rng.NextDouble());
        transform()->SetLocalScale(glm::vec3(factor));
    } else if (inheritScale) {
        t->SetLocalScale(glm::vec3(1.0f));
    }
    prop->SetActive(true);
}

void RandomProp::TearDown()
{
    // Cleared ahead of the early return, so the slot can register again even when there is no
    // builder.
    section.Reset();
    if (!WorldBuilder::instance)
        return;
    engine::Transform* t = transform();
    // Walks backwards because a despawned prop may leave this parent, which would shift the
    // children after it.
    for (size_t i = t->childCount(); i-- > 0;)
        WorldBuilder::instance->DespawnProp(t->GetChild(i)->gameObject());
}

} // namespace korvan
