/*
 * Keeps the process-wide table of component types, one entry per C++ type, and a second index for
 * types that were given a name. Add creates an entry under its demangled name, but Find sees it
 * only after Name has indexed it. That index holds plain pointers to entries owned by the first
 * map, where they stay at a fixed address as the map grows.
 */
#include "engine/scene/ComponentRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

#include "engine/scene/Component.h"
#include "engine/base/Log.h"

namespace engine {

namespace {
struct Registry {
    std::recursive_mutex mutex;
    std::map<std::type_index, std::unique_ptr<ComponentType>> byType;
    std::map<std::string, ComponentType*, std::less<>> byName;
};

Registry& R()
{
    static Registry r;
    return r;
}

std::string Demangle(const char* mangled)
{
    int status = 0;
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && out) ? out : mangled;
    // The demangler allocates its result with malloc, so it is freed here once copied; on failure
    // the pointer is null, which free accepts.
    std::free(out);
    // Game code reads better without the namespaces.
    const size_t colon = name.rfind("::");
    // "engine::Spinner" becomes "Spinner". A template's name is kept whole, since its last "::"
    // may lie inside the arguments.
    if (colon != std::string::npos && name.find('<') == std::string::npos)
        name = name.substr(colon + 2);
    return name;
}
} // namespace

const ComponentField* ComponentType::FindField(std::string_view name) const
{
    for (const auto& f : fields_) {
        if (f->name() == name)
            return f.get();
    }
    return nullptr;
}

bool ComponentType::HasMethod(std::string_view method) const { return methods_.find(method) != methods_.end(); }

bool ComponentType::Invoke(std::string_view method, Component& target) const
{
    auto it = methods_.find(method);
    if (it == methods_.end())
        return false;
    // The target must be of this type: the stored call casts it down without a check.
    it->second(target);
    return true;
}

ComponentType& ComponentRegistry::Add(std::type_index index)
{
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto& slot = r.byType[index];
    if (!slot)
        slot.reset(new ComponentType(Demangle(index.name()), index));
    return *slot;
}

void ComponentRegistry::Name(ComponentType& type, std::string name)
{
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    // Giving a type the name it already has passes this test and changes nothing.
    if (it != r.byName.end() && it->second != &type) {
        Log::Error("ComponentRegistry: the name \"" + name + "\" is already taken by another component type");
        return;
    }
    // A renamed type gives up its former name: named "A" and then "B", it is found only as "B".
    if (type.named_ && type.name_ != name)
        r.byName.erase(type.name_);
    type.name_ = name;
    type.named_ = true;
    r.byName[std::move(name)] = &type;
}

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::RegisteredNames()
{
    auto& r = R();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, type] : r.byName)
        names.push_back(name);
    return names;
}

} // namespace engine
