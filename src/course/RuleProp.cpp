/*
 * Fills the slot with one prop when it wakes and keeps that prop through later disables and
 * enables. Generate takes the first symbol of the expansion and clones its template as a child. It
 * returns at once while prop is set, so TearDown has to run before a new choice can be made.
 */
#include "course/RuleProp.h"

#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace korvan {

void RuleProp::Awake()
{
    Generate();
}

void RuleProp::OnEnable()
{
    // A kept prop that was switched off in the meantime is shown again together with its slot.
    if (prop && !prop->activeSelf())
        prop->SetActive(true);
}

void RuleProp::Generate()
{
    if (prop)
        return;
    auto grammar = WorldBuilder::GetPropRules();
    if (!grammar || !WorldBuilder::instance)
        return;
    int32_t state = 0;
    if (ThemeInfo* theme = ThemeInfo::current())
        state = grammar->GetLogicState(theme->stateFlags);
    SequenceProducer producer(grammar, axiom, nullptr, state);
    const std::string* symbol = producer.GetNextSymbol();
    if (!symbol || symbol->empty())
        return;
    engine::GameObject* prefab = WorldBuilder::instance->GetPrefab(*symbol);
    if (!prefab) {
        engine::Log::Warning("RuleProp \"" + gameObject()->name() + "\": no prop template \"" + *symbol + "\"");
        return;
    }
    engine::InstantiateOptions options;
    options.parent = transform();
    options.worldPositionStays = false;
    options.cloneSuffix = false;
    engine::GameObject* made = engine::Instantiate(prefab, options);
    made->SetName(prefab->name());
    made->transform()->SetLocalPosition(glm::vec3(0.0f));
    made->transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    prop = made;
    made->SetActive(true);
}

void RuleProp::TearDown()
{
    if (!prop)
        return;
    engine::GameObject* old = prop.Get();
    old->SetActive(false);
    // Detached before it is destroyed, so the old prop is no longer among the slot's children even
    // if destruction comes later.
    old->transform()->SetParent(nullptr);
    engine::Object::Destroy(old);
    prop.Reset();
}

} // namespace korvan
