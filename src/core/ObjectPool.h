#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

// Recycles copies of template objects instead of creating and destroying
// them: one stack of parked copies per template. The pool's own object is
// the parking place of released copies.
//
// The pool knows the copies it made by identity, and a released copy finds
// its stack through that record: an object of the same name made elsewhere
// (or by another pool) is not taken in. A copy carries the exact name of its
// template; template names are unique within one pool, so copies can be
// asked for by name. Once warm, getting and releasing copies creates and
// destroys nothing. Main thread only.
//
// In a template the templates are authored as resource paths:
//   {"type": "ObjectPool", "fields": {"objects": ["Korvan/Props/Cone", ...]}}
class ObjectPool : public engine::Component {
public:
    // The templates, by index.
    std::vector<engine::Ref<engine::GameObject>> objects;
    // Authored resource paths of the templates, loaded when the pool wakes.
    std::vector<std::string> objectPaths;

    static void RegisterFields(engine::ComponentFields<ObjectPool>& f);

    // Builds the pool from the authored templates unless one is built already.
    void Awake() override;

    // Sets up the pool for these templates: one empty stack each, all counts
    // 0; with prewarm every template gets one parked copy at once. A missing
    // template or a name used twice throws std::invalid_argument and leaves
    // the pool as it was.
    void Init(std::span<engine::GameObject* const> objectArray, bool prewarm);
    // The same for several template lists joined in order.
    void Init(const std::vector<std::vector<engine::GameObject*>>& objectArrays, bool prewarm);
    bool IsBuilt() const { return built; }

    // Template index of that name, or -1.
    int32_t GetObjectIndex(std::string_view objectName) const;
    // The template of that name, or nullptr.
    engine::GameObject* GetPrefab(std::string_view objectName) const;
    // The template at that index; nullptr outside the pool.
    engine::GameObject* GetPrefab(int32_t index) const;
    int32_t TemplateCount() const { return static_cast<int32_t>(objects.size()); }

    // An inactive copy of that template, unparented: the last one released,
    // or when none is parked a new one (named like its template, activated
    // and deactivated once so its creation-time set-up has run). The caller
    // places and activates it. nullptr (and nothing counted) for an index
    // outside the pool or a template that no longer exists.
    engine::GameObject* GetObject(int32_t index);
    // By the template's name; nullptr, and no count changed, for a name not in the pool.
    engine::GameObject* GetObject(std::string_view objectName);
    // A pool is making a new copy (its one activation at creation is under
    // way): what wakes in it is not in use yet. Main thread only.
    static bool MakingCopy() { return makingCopies_ > 0; }

    // Parks a copy again: deactivated, moved under the pool's object (local
    // placement kept), pushed onto its template's stack. Releasing a copy
    // that is already parked does nothing, so no copy is ever handed out
    // twice. An object this pool did not make (since its last Init) is not
    // the pool's to keep, whatever its name: it is destroyed, and the error
    // is logged.
    void ReleaseObject(engine::GameObject* obj);

    // Some template has copies out; false before Init.
    bool HasCheckouts() const;
    // Copies out of a template; 0 outside the pool.
    int32_t CheckoutCount(int32_t index) const;
    // Copies parked for a template; 0 outside the pool.
    int32_t ParkedCount(int32_t index) const;
    // Kept for callers that report counts; returns nothing and changes nothing.
    void LogCounts(std::string_view label) const;

private:
    std::unordered_map<std::string, int32_t> indexLookup;
    std::vector<std::vector<engine::Ref<engine::GameObject>>> pool;
    std::vector<int32_t> checkoutCount;
    // Instance ids of the copies now parked.
    std::unordered_set<uint64_t> parked;
    // Every copy this pool made since Init, by instance id, with its
    // template's index; entries of destroyed copies are pruned as it grows.
    struct Made {
        engine::Ref<engine::GameObject> copy;
        int32_t index = 0;
    };
    std::unordered_map<uint64_t, Made> made;
    size_t pruneMadeAt = 64;
    bool built = false;
    static inline int makingCopies_ = 0;
};

} // namespace korvan
