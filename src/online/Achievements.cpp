#include "online/Achievements.h"

#include <algorithm>
#include <cmath>

#include "platform/GameServicesPlatform.h"

namespace korvan {

namespace {

std::vector<float> progressValues;
std::vector<bool> dirtyFlags;
bool made = false;

const GameServicesConfig::Achievement* Entry(std::string_view name)
{
    const auto& table = GameServicesConfig::instance().achievements;
    auto it = table.find(std::string(name));
    return it == table.end() ? nullptr : &it->second;
}

// The entries in the table's order (their ids).
std::vector<const GameServicesConfig::Achievement*> InOrder()
{
    std::vector<const GameServicesConfig::Achievement*> entries;
    for (const auto& [name, entry] : GameServicesConfig::instance().achievements)
        entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->id < b->id; });
    return entries;
}

} // namespace

void Achievements::Clear()
{
    const auto& table = GameServicesConfig::instance().achievements;
    size_t size = table.size();
    for (const auto& [name, entry] : table)
        size = std::max(size, static_cast<size_t>(std::max(0, entry.id)) + 1);
    progressValues.assign(size, 0.0f);
    dirtyFlags.assign(size, false);
    made = true;
}

void Achievements::Ensure()
{
    if (!made)
        Clear();
}

bool Achievements::IdIsValid(std::string_view name)
{
    return Entry(name) != nullptr;
}

void Achievements::SetProgress(int index, float progress)
{
    Ensure();
    if (index < 0 || static_cast<size_t>(index) >= progressValues.size() || std::isnan(progress))
        return;
    const size_t i = static_cast<size_t>(index);
    dirtyFlags[i] = progress > progressValues[i];
    progressValues[i] = progress;
}

void Achievements::SetProgress(std::string_view name, float progress)
{
    if (const auto* entry = Entry(name))
        SetProgress(entry->id, progress);
}

void Achievements::SetProgress(std::string_view name, bool complete)
{
    SetProgress(name, complete ? 1.0f : 0.0f);
}

void Achievements::SetProgress(std::string_view name, int progress, int target)
{
    // No goal to divide by: nothing of it is reached.
    const float share = target > 0 ? static_cast<float>(progress) / static_cast<float>(target) : 0.0f;
    SetProgress(name, std::clamp(share, 0.0f, 1.0f));
}

float Achievements::GetProgress(std::string_view name)
{
    Ensure();
    const auto* entry = Entry(name);
    if (!entry || entry->id < 0 || static_cast<size_t>(entry->id) >= progressValues.size())
        return 0.0f;
    return progressValues[static_cast<size_t>(entry->id)];
}

void Achievements::NoReport()
{
    Ensure();
    std::fill(dirtyFlags.begin(), dirtyFlags.end(), false);
}

void Achievements::ReportAll()
{
    Ensure();
    for (const auto* entry : InOrder()) {
        const size_t i = static_cast<size_t>(std::max(0, entry->id));
        if (i >= dirtyFlags.size() || !dirtyFlags[i] || entry->platformId.empty())
            continue;
        platform::GameServicesPlatform::ReportProgress(entry->platformId, static_cast<double>(progressValues[i]) * 100.0,
                                                       nullptr);
    }
}

const GameServicesConfig::Achievement* Achievements::FindByServicesId(std::string_view id)
{
    for (const auto* entry : InOrder())
        if (entry->platformId == id)
            return entry;
    return nullptr;
}

const GameServicesConfig::Achievement* Achievements::FindByOtherPlatformId(std::string_view id)
{
    for (const auto* entry : InOrder())
        if (entry->otherPlatformId == id)
            return entry;
    return nullptr;
}

void Achievements::Refresh()
{
    platform::GameServicesPlatform::LoadAchievements([](std::vector<platform::GameServicesPlatform::AchievementState> list) {
        Clear();
        for (const auto& state : list) {
            // An achievement the table does not know has no entry to fill.
            if (const auto* entry = FindByServicesId(state.id))
                SetProgress(entry->id, static_cast<float>(state.percentCompleted * 0.01));
        }
        NoReport();
    });
}

void Achievements::Show()
{
    platform::GameServicesPlatform::ShowAchievementsUI();
}

const std::vector<float>& Achievements::progress()
{
    Ensure();
    return progressValues;
}

const std::vector<bool>& Achievements::dirty()
{
    Ensure();
    return dirtyFlags;
}

} // namespace korvan
