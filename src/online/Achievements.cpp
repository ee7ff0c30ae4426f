/*
 * Keeps achievement progress in two parallel arrays, one of values and one of changed flags, both
 * indexed by the entry's id. Setters by name look up the id and end in the index overload, the one
 * place that compares and stores a value. ReportAll sends the flagged values to the platform, and
 * Refresh replaces the arrays with what the platform returns. The arrays are sized on first use.
 */
#include "online/Achievements.h"

#include <algorithm>

#include "platform/GameServicesPlatform.h"

namespace korvan {

namespace {

std::vector<float>& Progress()
{
    static std::vector<float> progress;
    return progress;
}

std::vector<bool>& Dirty()
{
    static std::vector<bool> dirty;
    return dirty;
}

bool& Sized()
{
    static bool sized = false;
    return sized;
}

int& Refreshes()
{
    static int n = 0;
    return n;
}

} // namespace

void Achievements::Clear()
{
    // The entry count is the array size, so ids must run from 0 to n - 1: with 3 entries, an id of
    // 3 has no slot and is skipped by the setters and by ReportAll.
    const size_t n = GameServicesConfig::instance().achievements.size();
    Progress().assign(n, 0.0f);
    Dirty().assign(n, false);
    Sized() = true;
}

void Achievements::EnsureSized()
{
    // Sizes the arrays once only; if the table grows later, Clear must be called to make room,
    // which also drops the stored progress.
    if (!Sized())
        Clear();
}

bool Achievements::IdIsValid(const std::string& name)
{
    return GameServicesConfig::instance().FindAchievement(name) != nullptr;
}

void Achievements::SetProgress(int32_t index, float progress)
{
    EnsureSized();
    if (index < 0 || static_cast<size_t>(index) >= Progress().size())
        return;
    const auto i = static_cast<size_t>(index);
    // Must run before the store below, or the value would be compared with itself and never count
    // as a rise.
    Dirty()[i] = progress > Progress()[i];
    Progress()[i] = progress;
}

void Achievements::SetProgress(const std::string& name, float progress)
{
    if (const auto* entry = GameServicesConfig::instance().FindAchievement(name))
        SetProgress(entry->id, progress);
}

void Achievements::SetProgress(const std::string& name, bool complete)
{
    SetProgress(name, complete ? 1.0f : 0.0f);
}

void Achievements::SetProgress(const std::string& name, int32_t progress, int32_t target)
{
    // No goal to divide by reports nothing reached.
    float share = 0.0f;
    if (target > 0)
        share = std::clamp(static_cast<float>(progress) / static_cast<float>(target), 0.0f, 1.0f);
    SetProgress(name, share);
}

float Achievements::GetProgress(const std::string& name)
{
    EnsureSized();
    const auto* entry = GameServicesConfig::instance().FindAchievement(name);
    if (!entry || entry->id < 0 || static_cast<size_t>(entry->id) >= Progress().size())
        return 0.0f;
    return Progress()[static_cast<size_t>(entry->id)];
}

void Achievements::NoReport()
{
    EnsureSized();
    std::fill(Dirty().begin(), Dirty().end(), false);
}

void Achievements::ReportAll()
{
    EnsureSized();
    std::vector<const GameServicesConfig::Achievement*> entries;
    for (const auto& [name, entry] : GameServicesConfig::instance().achievements)
        entries.push_back(&entry);
    // The table iterates in its own order, so the entries are sorted to report by id.
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    for (const auto* entry : entries) {
        const auto i = static_cast<size_t>(entry->id);
        if (entry->id < 0 || i >= Dirty().size() || !Dirty()[i] || entry->platformId.empty())
            continue;
        // Values are kept as 0 to 1 but sent as percentages, so 0.25 goes out as 25.
        platform::GameServicesPlatform::ReportProgress(entry->platformId, Progress()[i] * 100.0, nullptr);
    }
}

const GameServicesConfig::Achievement* Achievements::FindByServicesId(const std::string& id)
{
    const GameServicesConfig::Achievement* found = nullptr;
    // If several entries share the platform id, the one with the lowest id wins, whatever the
    // table's order.
    for (const auto& [name, entry] : GameServicesConfig::instance().achievements)
        if (entry.platformId == id && (!found || entry.id < found->id))
            found = &entry;
    return found;
}

const GameServicesConfig::Achievement* Achievements::FindByOtherPlatformId(const std::string& id)
{
    const GameServicesConfig::Achievement* found = nullptr;
    for (const auto& [name, entry] : GameServicesConfig::instance().achievements)
        if (entry.otherPlatformId == id && (!found || entry.id < found->id))
            found = &entry;
    return found;
}

void Achievements::Refresh()
{
    platform::GameServicesPlatform::LoadAchievements(
        [](std::vector<platform::GameServicesPlatform::AchievementState> list) {
            Clear();
            for (const auto& state : list)
                if (const auto* entry = FindByServicesId(state.id))
                    SetProgress(entry->id, static_cast<float>(state.percentCompleted * 0.01));
            // Filling the cleared arrays flags each value above 0 as a rise, so the flags are
            // dropped afterwards; otherwise the next ReportAll would send the platform its own
            // data.
            NoReport();
            ++Refreshes();
        });
}

void Achievements::Show()
{
    platform::GameServicesPlatform::ShowAchievementsUI();
}

int Achievements::refreshes()
{
    return Refreshes();
}

} // namespace korvan
