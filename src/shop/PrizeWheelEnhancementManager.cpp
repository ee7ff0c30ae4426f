/*
 * Finds the objects named in the JSON step list once, then moves through the resolved steps with a
 * single index. Step applies the entry at the index and advances it, while Reset undoes the whole
 * list and puts the index back to zero. Both first go through resolvedSteps, so callers have
 * nothing to prepare.
 */
#include "shop/PrizeWheelEnhancementManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {
const bool PrizeWheelEnhancementManagerRegistered =
    (engine::ComponentRegistry::Register<PrizeWheelEnhancementManager>("PrizeWheelEnhancementManager"), true);
// Steps and objects a template may name; more is not a wheel of ours.
constexpr size_t MAX_STEPS = 16;
constexpr size_t MAX_OBJECTS = 32;
} // namespace

void PrizeWheelEnhancementManager::EnhancementStep::Toggle(bool on) const
{
    // Entries may be null where a path was not found, so the other half of such a pair is still
    // switched.
    for (size_t i = 0; i < add.size(); ++i) {
        if (add[i])
            add[i]->SetActive(on);
        if (i < remove.size() && remove[i])
            remove[i]->SetActive(!on);
    }
}

const std::vector<PrizeWheelEnhancementManager::EnhancementStep>& PrizeWheelEnhancementManager::resolvedSteps()
{
    if (!resolvedOnce_)
        Resolve();
    return resolved_;
}

void PrizeWheelEnhancementManager::Resolve()
{
    // Set before the checks, so a field that is not an array is examined once and then counts as
    // zero steps.
    resolvedOnce_ = true;
    resolved_.clear();
    if (!steps.is_array())
        return;
    auto resolve = [this](const nlohmann::ordered_json& list) {
        std::vector<engine::GameObject*> found;
        if (!list.is_array())
            return found;
        for (const auto& path : list) {
            if (found.size() >= MAX_OBJECTS)
                break;
            engine::Transform* t = path.is_string() ? transform()->Find(path.get<std::string>()) : nullptr;
            if (!t)
                engine::Log::Warning("wheel enhancement: no object " + path.dump());
            // A missing object keeps its place as null; skipping it would pair later additions
            // with the wrong removals.
            found.push_back(t ? t->gameObject() : nullptr);
        }
        return found;
    };
    for (const auto& step : steps) {
        if (resolved_.size() >= MAX_STEPS || !step.is_object())
            break;
        EnhancementStep s;
        s.add = resolve(step.value("add", nlohmann::ordered_json::array()));
        s.remove = resolve(step.value("remove", nlohmann::ordered_json::array()));
        // The lists go in pairs: an addition without its removal is left out.
        s.add.resize(std::min(s.add.size(), s.remove.size()));
        resolved_.push_back(std::move(s));
    }
}

void PrizeWheelEnhancementManager::Step()
{
    if (!avaliable())
        return;
    // The index is valid here because avaliable has resolved the list and compared against its
    // size.
    resolved_[static_cast<size_t>(stepIndex)].Toggle(true);
    ++stepIndex;
}

void PrizeWheelEnhancementManager::Reset()
{
    resolvedSteps();
    // Last step first: if step 0 adds B and step 1 removes B, undoing 1 shows B and undoing 0 then
    // hides it. Forward order would leave B visible.
    for (auto it = resolved_.rbegin(); it != resolved_.rend(); ++it)
        it->Toggle(false);
    stepIndex = 0;
}

} // namespace korvan
