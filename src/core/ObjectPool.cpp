/*
 * Hands out copies of template objects and takes them back for reuse. Init fixes the template
 * order, and that index ties together the template list, the stacks of parked copies and the
 * counts of copies out. GetObject pops a live copy from its stack, or instantiates one and records
 * it; ReleaseObject looks the copy up in that record to find the stack it belongs on. Init has to
 * succeed before a copy can be had, either called directly or through Awake, which loads the
 * authored paths.
 */
#include "core/ObjectPool.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
// The comma expression registers the type while static objects are initialised, so the registry
// knows it by name without a call from elsewhere.
const bool registeredByName = (engine::ComponentRegistry::Register<ObjectPool>("ObjectPool"), true);
}

void ObjectPool::RegisterFields(engine::ComponentFields<ObjectPool>& f)
{
    f.Field("objects", &ObjectPool::objectPaths);
}

void ObjectPool::Awake()
{
    (void)registeredByName;
    // An Init called before the pool wakes wins: its templates and the copies already out are
    // kept.
    if (built)
        return;
    if (objects.empty() && !objectPaths.empty()) {
        for (const auto& path : objectPaths) {
            engine::GameObject* tpl = engine::Templates::Load(path);
            if (!tpl) {
                engine::Log::Error("ObjectPool \"" + name() + "\": no template \"" + path + "\"");
                // A partly loaded list is dropped whole, so a later Awake starts again from the
                // authored paths.
                objects.clear();
                return;
            }
            objects.emplace_back(tpl);
        }
    }
    if (objects.empty())
        return;
    std::vector<engine::GameObject*> templates;
    templates.reserve(objects.size());
    for (const auto& ref : objects)
        templates.push_back(ref.Get());
    try {
        Init(templates, false);
    } catch (const std::invalid_argument& e) {
        // The pool stays unbuilt after this, so GetObject logs an error and gives nullptr.
        engine::Log::Error(e.what());
    }
}

void ObjectPool::Init(std::span<engine::GameObject* const> objectArray, bool prewarm)
{
    // Names are gathered in a local map, so both throws below happen before a member has changed.
    std::unordered_map<std::string, int32_t> names;
    names.reserve(objectArray.size());
    for (size_t i = 0; i < objectArray.size(); ++i) {
        const engine::GameObject* tpl = objectArray[i];
        if (!tpl)
            throw std::invalid_argument("ObjectPool \"" + name() + "\": template " + std::to_string(i) + " is missing");
        if (!names.emplace(tpl->name(), static_cast<int32_t>(i)).second)
            throw std::invalid_argument("ObjectPool \"" + name() + "\": two templates are named \"" + tpl->name() +
                                        "\"");
    }

    objects.assign(objectArray.begin(), objectArray.end());
    indexLookup = std::move(names);
    pool.assign(objects.size(), {});
    checkoutCount.assign(objects.size(), 0);
    parked.clear();
    // Copies made before this point are forgotten, so releasing one later ends in the destroy
    // branch of ReleaseObject.
    made.clear();
    pruneMadeAt = 64;
    built = true;

    if (prewarm) {
        // The count goes to 1 and back to 0 for each template; a failed copy is nullptr, which
        // ReleaseObject ignores.
        for (int32_t i = 0; i < TemplateCount(); ++i)
            ReleaseObject(GetObject(i));
    }
}

void ObjectPool::Init(const std::vector<std::vector<engine::GameObject*>>& objectArrays, bool prewarm)
{
    std::vector<engine::GameObject*> joined;
    for (const auto& list : objectArrays)
        joined.insert(joined.end(), list.begin(), list.end());
    Init(joined, prewarm);
}

int32_t ObjectPool::GetObjectIndex(std::string_view objectName) const
{
    auto it = indexLookup.find(std::string(objectName));
    return it == indexLookup.end() ? -1 : it->second;
}

engine::GameObject* ObjectPool::GetPrefab(std::string_view objectName) const
{
    return GetPrefab(GetObjectIndex(objectName));
}

engine::GameObject* ObjectPool::GetPrefab(int32_t index) const
{
    if (index < 0 || index >= TemplateCount())
        return nullptr;
    return objects[static_cast<size_t>(index)].Get();
}

engine::GameObject* ObjectPool::GetObject(int32_t index)
{
    if (!built || index < 0 || index >= TemplateCount()) {
        engine::Log::Error("ObjectPool \"" + name() + "\": no template at index " + std::to_string(index));
        return nullptr;
    }
    const auto i = static_cast<size_t>(index);
    auto& stack = pool[i];
    engine::GameObject* copy = nullptr;
    // A parked copy destroyed meanwhile (its scene unloaded) is skipped.
    while (!stack.empty() && !copy) {
        copy = stack.back().Get();
        stack.pop_back();
        // The id leaves the parked set here, or the next release of this copy would be taken for a
        // repeated one and ignored.
        if (copy)
            parked.erase(copy->instanceId());
    }
    if (copy) {
        copy->transform()->SetParent(nullptr, false);
    } else {
        engine::GameObject* tpl = objects[i].Get();
        if (!tpl) {
            engine::Log::Error("ObjectPool \"" + name() + "\": the template at index " + std::to_string(index) +
                               " no longer exists");
            return nullptr;
        }
        engine::InstantiateOptions options;
        options.cloneSuffix = false;
        // A counter rather than a flag, because waking the copy may itself make another copy; it
        // is shared by all pools.
        ++makingCopies_;
        copy = engine::Instantiate(tpl, options);
        if (copy) {
            copy->SetName(tpl->name());
            copy->SetActive(true);
            copy->SetActive(false);
        }
        --makingCopies_;
        if (!copy)
            return nullptr;
        if (made.size() >= pruneMadeAt) {
            std::erase_if(made, [](const auto& entry) { return !entry.second.copy; });
            // The next sweep waits until the record has doubled: 40 live entries give 80, while 20
            // give the floor of 64. This keeps sweeps rare however many copies are made.
            pruneMadeAt = std::max<size_t>(64, made.size() * 2);
        }
        made[copy->instanceId()] = Made{engine::Ref<engine::GameObject>(copy), index};
    }
    checkoutCount[i] += 1;
    return copy;
}

engine::GameObject* ObjectPool::GetObject(std::string_view objectName)
{
    const int32_t index = GetObjectIndex(objectName);
    return index < 0 ? nullptr : GetObject(index);
}

void ObjectPool::ReleaseObject(engine::GameObject* obj)
{
    if (!obj)
        return;
    if (parked.contains(obj->instanceId()))
        return;
    const auto mine = made.find(obj->instanceId());
    // The stored reference must also lead to this very object; a matching id alone is not enough.
    const int32_t index = mine != made.end() && mine->second.copy.Get() == obj ? mine->second.index : -1;
    if (index < 0) {
        engine::Log::Error("ObjectPool \"" + name() + "\": \"" + obj->name() +
                           "\" is no copy of this pool's templates; it is destroyed");
        engine::Object::Destroy(obj);
        return;
    }
    if (obj->activeSelf())
        obj->SetActive(false);
    obj->transform()->SetParent(transform(), false);
    const auto i = static_cast<size_t>(index);
    pool[i].emplace_back(obj);
    parked.insert(obj->instanceId());
    if (checkoutCount[i] > 0)
        checkoutCount[i] -= 1;
}

bool ObjectPool::HasCheckouts() const
{
    for (int32_t count : checkoutCount)
        if (count != 0)
            return true;
    return false;
}

int32_t ObjectPool::CheckoutCount(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(checkoutCount.size()) ? checkoutCount[static_cast<size_t>(index)]
                                                                            : 0;
}

int32_t ObjectPool::ParkedCount(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(pool.size()))
        return 0;
    int32_t alive = 0;
    // References to copies destroyed while parked stay in the stack until GetObject pops them, so
    // only live ones are counted.
    for (const auto& ref : pool[static_cast<size_t>(index)])
        alive += ref ? 1 : 0;
    return alive;
}

void ObjectPool::LogCounts(std::string_view label) const
{
    (void)label;
}

} // namespace korvan
