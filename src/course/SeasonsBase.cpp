/*
 * Keeps the list of seasons and switches each one on or off by the local clock. Init builds the
 * list from the coded seasons and the JSON assets; each Update then sorts it by
 * Season::shouldActivate and calls Deactivate or Activate. These two run the setup and teardown
 * hooks on a change of the active flag, and the start and end hooks by a stored settings key. The
 * present queries read the active flags, so their answers change only when a pass has run.
 */
#include "course/SeasonsBase.h"

#include "engine/base/Md5.h"


#include "core/GameData.h"
#include "core/Global.h"
#include "course/SeasonsObjectBase.h"
#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/io/Resources.h"

namespace korvan {

std::vector<std::shared_ptr<SeasonsBase::Season>> SeasonsBase::seasons;
std::unordered_map<std::string, std::shared_ptr<SeasonsBase::Season>> SeasonsBase::seasonsDict;
std::vector<std::unique_ptr<SeasonsObjectBase>> SeasonsBase::loadedSeasons;
std::vector<std::shared_ptr<SeasonsBase::Season>> SeasonsBase::seasonsToActivate;
std::vector<std::shared_ptr<SeasonsBase::Season>> SeasonsBase::seasonsToDeactivate;
bool SeasonsBase::needsSave = false;
std::function<bool()> SeasonsBase::saveHandler;

// ---------------------------------------------------------------- Season

SeasonsBase::Season::Season(std::string name_, engine::LocalDateTime startTime_, engine::LocalDateTime endTime_,
                            bool hasPresents_, SeasonHook startSeason_, SeasonHook endSeason_,
                            std::function<void()> onSetup_, std::function<void()> onTeardown_)
    : startTime(startTime_),
      endTime(endTime_),
      name(std::move(name_)),
      startSeason(std::move(startSeason_)),
      endSeason(std::move(endSeason_)),
      onSetup(std::move(onSetup_)),
      onTeardown(std::move(onTeardown_)),
      hasPresents(hasPresents_),
      identifier(IdentifierOf(name))
{
}

bool SeasonsBase::Season::shouldActivate() const
{
    const auto now = engine::Clock::LocalNow();
    // Both comparisons are strict, so a season whose start equals its end is never active.
    return startTime < now && now < endTime;
}

void SeasonsBase::Season::Activate()
{
    const bool wasActive = active;
    active = true;
    // The flag is already set here, so a setup hook that asks for active seasons finds this one
    // among them.
    if (!wasActive && onSetup)
        onSetup();
    // Update calls this on every pass inside the window, so a pending start hook or a stored key
    // must stop a second start.
    if (activating || engine::Prefs::HasKey(name))
        return;
    // Set before the hook is called, because the hook may complete at once; set afterwards, the
    // flag would stay true and block later starts.
    activating = true;
    // The completion may come after this season object was replaced (a new
    // Init); the guard key is written all the same.
    Completion done = [self = weak_from_this(), key = name] {
        if (auto season = self.lock())
            season->activating = false;
        engine::Prefs::SetInt(key, 1);
        engine::Prefs::Save();
    };
    if (startSeason)
        startSeason(std::move(done));
    else
        done();
}

void SeasonsBase::Season::Deactivate()
{
    const bool wasActive = active;
    active = false;
    // A season that has not begun has no key and gets no end hook. While a start hook is still
    // pending the key is missing too, so the end hook waits for a pass after that completion.
    if (!deactivating && engine::Prefs::HasKey(name)) {
        deactivating = true;
        Completion done = [self = weak_from_this(), key = name] {
            if (auto season = self.lock())
                season->deactivating = false;
            // With the key gone the end hook is not repeated, and the start hook can run again if
            // the season becomes active later.
            engine::Prefs::DeleteKey(key);
            engine::Prefs::Save();
        };
        if (endSeason)
            endSeason(std::move(done));
        else
            done();
    }
    // Teardown does not wait for the end hook's completion, which may still be outstanding.
    if (wasActive && onTeardown)
        onTeardown();
}

// ---------------------------------------------------------------- SeasonsBase

void SeasonsBase::Init(std::vector<std::shared_ptr<Season>> codedSeasons, std::function<bool()> saveFunction)
{
    seasons.clear();
    seasonsDict.clear();
    loadedSeasons.clear();
    seasonsToActivate.clear();
    seasonsToDeactivate.clear();
    needsSave = false;

    // Coded seasons go in first, so on a name clash with an asset the coded one is kept.
    std::vector<std::shared_ptr<Season>> all = std::move(codedSeasons);
    const std::string folder = Global::ResourceRoot() + "/Seasons";
    for (const std::string& path : engine::Resources::ListFolder(folder)) {
        std::string error;
        auto document = engine::Resources::LoadJson(path, &error);
        std::unique_ptr<SeasonsObjectBase> asset;
        if (document)
            asset = SeasonsObjectBase::FromJson(*document, path, &error);
        if (!asset) {
            // FromJson already puts the path in its message; a load failure gets it added here.
            // Either way only this asset is skipped.
            engine::Log::Error(document ? error : "season asset \"" + path + "\": " + error);
            continue;
        }
        asset->BuildSeason();
        // An asset that builds no season adds none.
        if (asset->season())
            all.push_back(asset->season());
        loadedSeasons.push_back(std::move(asset));
    }

    for (auto& season : all) {
        if (!season)
            continue;
        // Names must be unique because Prefs keys and dictionary lookups both use them.
        if (seasonsDict.contains(season->name)) {
            engine::Log::Error("season \"" + season->name + "\" is listed twice; the later one is left out");
            continue;
        }
        seasonsDict.emplace(season->name, season);
        seasons.push_back(season);
    }
    saveHandler = std::move(saveFunction);
    InstallGameDataServices();
}

void SeasonsBase::Update()
{
    seasonsToActivate.clear();
    seasonsToDeactivate.clear();
    // Each season lands in exactly one list, and list order is kept within both.
    for (const auto& season : seasons)
        (season->shouldActivate() ? seasonsToActivate : seasonsToDeactivate).push_back(season);
    // Copies: a hook may start another pass.
    const auto toDeactivate = seasonsToDeactivate;
    const auto toActivate = seasonsToActivate;
    for (const auto& season : toDeactivate)
        season->Deactivate();
    for (const auto& season : toActivate)
        season->Activate();
    // Checked after both loops, so a save requested by a hook that finishes at once is served in
    // this same pass.
    if (needsSave) {
        if (saveHandler)
            saveHandler();
        needsSave = false;
    }
}

void SeasonsBase::SaveGame()
{
    // Only raises a flag, so several requests before the next Update lead to one call of the
    // handler.
    needsSave = true;
}

bool SeasonsBase::usingPresents()
{
    for (const auto& season : seasons)
        if (season->active && season->hasPresents)
            return true;
    return false;
}

int64_t SeasonsBase::getPresentsSeasonIdentifier()
{
    // List order decides when several present seasons overlap: the earliest listed one wins.
    for (const auto& season : seasons)
        if (season->active && season->hasPresents)
            return season->identifier;
    return 0;
}

bool SeasonsBase::isSeasonActive()
{
    for (const auto& season : seasons)
        if (season->active)
            return true;
    return false;
}

std::shared_ptr<SeasonsBase::Season> SeasonsBase::Get(std::string_view key)
{
    auto it = seasonsDict.find(std::string(key));
    return it == seasonsDict.end() ? nullptr : it->second;
}

int64_t SeasonsBase::IdentifierOf(std::string_view name)
{
    // The first 8 bytes of the digest, little-endian.
    const engine::Md5::Digest digest = engine::Md5::Of(name);
    uint64_t value = 0;
    // Runs from byte 7 down so that byte 0 ends up lowest: digest bytes 01 02 followed by six
    // zeros give 0x0201, which is 513.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | digest[static_cast<size_t>(i)];
    // The result is negative when the top bit of byte 7 is set.
    return static_cast<int64_t>(value);
}

void SeasonsBase::InstallGameDataServices()
{
    GameData::purchaseServices.usingPresents = &SeasonsBase::usingPresents;
    GameData::purchaseServices.presentsSeasonIdentifier = &SeasonsBase::getPresentsSeasonIdentifier;
}

} // namespace korvan
