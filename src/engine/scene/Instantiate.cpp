/*
 * Copies an object with its components and descendants in two passes. CloneTree first builds the
 * whole tree and records which copy belongs to which original; Instantiate then copies the
 * component fields using that map. Naming, linking and placement follow, and activation comes
 * last, so hooks see a finished copy.
 */
#include <cmath>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

namespace {
// Remembers a component and its copy until the field pass, which has to wait for the whole tree.
struct ClonePair {
    const Component* source;
    Component* copy;
};

// Recursive, parent before children. It fills ctx and pairs but copies no component fields, since
// a field may refer to an object further down that has no copy yet.
GameObject* CloneTree(const GameObject& original, Scene* scene, Transform* parent, FieldCloneContext& ctx,
                      std::vector<ClonePair>& pairs)
{
    GameObject* copy = GameObjectAccess::New(original.name(), scene);
    ctx.Map(&original, copy);
    ctx.Map(original.transform(), copy->transform());
    GameObjectAccess::SetActiveSelfRaw(*copy, original.activeSelf());
    GameObjectAccess::SetLayerRaw(*copy, original.layer());
    copy->SetTag(original.tag());
    const Transform* t = original.transform();
    Transform* ct = copy->transform();
    ct->SetLocalPosition(t->localPosition());
    ct->SetLocalRotation(t->localRotation());
    ct->SetLocalScale(t->localScale());
    if (parent)
        GameObjectAccess::AttachChild(*parent, *ct);

    // Starts at 1 because slot 0 is the Transform, which the new object already has and whose
    // local values were copied above.
    for (size_t i = 1; i < original.componentCount(); ++i) {
        const Component* c = original.GetComponentAt(i);
        if (ComponentAccess::destroyed(*c))
            continue;
        const ComponentType& type = c->type();
        std::unique_ptr<Component> made = type.Create();
        // The copy goes on without this component, which then has no entry in the map or in pairs.
        if (!made) {
            Log::Error("Instantiate: component " + type.name() + " on \"" + original.name() +
                       "\" cannot be copied (its type cannot be made by name); it is left out");
            continue;
        }
        Component* cc = GameObjectAccess::AddRaw(*copy, type, std::move(made));
        ComponentAccess::SetEnabledRaw(*cc, c->enabled());
        ctx.Map(c, cc);
        pairs.push_back({c, cc});
    }
    for (size_t i = 0; i < t->childCount(); ++i)
        CloneTree(*t->GetChild(i)->gameObject(), scene, ct, ctx, pairs);
    return copy;
}
} // namespace

// Returns nullptr for a null original. A dying parent is dropped with an error, and the copy
// becomes a root of the creation scene.
GameObject* Instantiate(const GameObject* original, const InstantiateOptions& options)
{
    if (!original)
        return nullptr;
    Transform* parent = options.parent;
    if (parent && GameObjectAccess::dying(*parent->gameObject())) {
        Log::Error("Instantiate: the parent \"" + parent->name() + "\" is being destroyed; the copy is a root object");
        parent = nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene() : &SceneManager::CreationScene();

    FieldCloneContext ctx;
    std::vector<ClonePair> pairs;
    // Cloned without a parent on purpose: if the parent lies inside the original, linking now
    // would put the copy among the children still being walked.
    GameObject* copy = CloneTree(*original, scene, nullptr, ctx, pairs);
    for (const auto& p : pairs) {
        for (const auto& field : p.source->type().fields())
            field->Copy(*p.source, *p.copy, ctx);
    }
    // Only the top object gets the suffix; its descendants keep their names.
    if (options.cloneSuffix)
        copy->SetName(original->name() + std::string(Object::CLONE_SUFFIX));

    Transform* ct = copy->transform();
    if (parent) {
        if (options.worldPositionStays) {
            const Transform* ot = original->transform();
            const glm::vec3 p = ot->position();
            const glm::quat r = ot->rotation();
            const glm::vec3 s = ot->lossyScale();
            GameObjectAccess::AttachChild(*parent, *ct);
            ct->SetPosition(p);
            ct->SetRotation(r);
            const glm::vec3 ps = parent->lossyScale();
            auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            // Divides out the parent's scale: a world scale of 6 under a parent scale of 2 gives a
            // local 3. A parent scale of practically zero gives 0 instead of a division by zero.
            ct->SetLocalScale({div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)});
        } else {
            GameObjectAccess::AttachChild(*parent, *ct);
        }
    } else {
        SceneAccess::AddRoot(*scene, copy);
    }
    // Explicit values are applied after linking, so they override the placement chosen above.
    if (options.position)
        ct->SetPosition(*options.position);
    if (options.rotation)
        ct->SetRotation(*options.rotation);
    // Activation waits until fields, name, parent and placement are set, because it can run
    // component hooks.
    GameObjectAccess::RefreshActiveState(*copy);
    return copy;
}

GameObject* Instantiate(const GameObject* original, Transform* parent)
{
    InstantiateOptions options;
    options.parent = parent;
    return Instantiate(original, options);
}

// Position and rotation go through SetPosition and SetRotation after linking, not through the
// local setters that CloneTree uses.
GameObject* Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent)
{
    InstantiateOptions options;
    options.parent = parent;
    options.position = position;
    options.rotation = rotation;
    return Instantiate(original, options);
}

} // namespace engine
