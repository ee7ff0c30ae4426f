/*
 * Keeps registered files in step with the platform's saved games. Create makes the two maps and
 * subscribes to sign-in; a successful sign-in runs FetchFiles, which opens each registered file,
 * passes its content to its handler and remembers its metadata. SaveFile and DeleteFile need that
 * metadata, so they work only on files fetched before. The state is static, shared by the
 * component and the static methods.
 */
#include "online/ZindleCloudSave.h"

#include <chrono>
#include <cstdio>

#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "online/CloudSettings.h"
#include "online/GameServicesManager.h"

namespace korvan {

using Saved = platform::SavedGamesPlatform;

ZindleCloudSave* ZindleCloudSave::Create()
{
    Global* global = Global::instance();
    if (!global)
        return nullptr;
    // Calling Create again returns the component already there and leaves the maps and the
    // subscription alone.
    if (auto* existing = global->gameObject()->GetComponent<ZindleCloudSave>())
        return existing;
    auto* self = global->gameObject()->AddComponent<ZindleCloudSave>();
    // emplace replaces the old contents: whenever a new component is added, both maps start empty
    // and handlers must be registered again. They exist before the subscription, because
    // FetchFiles does nothing without them.
    fileLoaders.emplace();
    gpgsFiles.emplace();
    signInToken_ = GameServicesManager::SignedInEvent.Subscribe([](bool signedIn) { OnSignin(signedIn); });
    GameServicesManager::cloudSaveActive.Set([] { return active; });
    active = true;
    SessionTally::Add("services.cloud-save");
    return self;
}

void ZindleCloudSave::OnDestroy()
{
    // The token is zeroed so that OnDestroy and ResetForTesting do not unsubscribe the same
    // subscription twice. The maps and the active flag stay as they are.
    if (signInToken_) {
        GameServicesManager::SignedInEvent.Unsubscribe(signInToken_);
        signInToken_ = 0;
    }
}

bool ZindleCloudSave::AddFileHandler(const std::string& filename, Loader handler)
{
    // Handlers should be added before the player signs in: FetchFiles walks only the names
    // registered when it runs.
    if (!fileLoaders) {
        engine::Log::Error("cloud save: \"" + filename + "\" registered before the service was created");
        return false;
    }
    if (fileLoaders->count(filename)) {
        engine::Log::Error("cloud save: \"" + filename + "\" is registered already");
        return false;
    }
    (*fileLoaders)[filename] = std::move(handler);
    return true;
}

int ZindleCloudSave::MaxSignInNags()
{
    return CloudSettings::GetInt(NAG_COUNT_SETTING, DEFAULT_MAX_SIGN_IN_NAGS);
}

void ZindleCloudSave::OnSignin(bool signedIn)
{
    if (signedIn) {
        FetchFiles();
        return;
    }
    if (!bSignInNag)
        return;
    // The count is stored across launches. With a limit of 2, stored counts 0 and 1 ask again and
    // become 1 and 2; from 2 on the player is not asked, though the count still grows by one per
    // launch.
    const int count = engine::Prefs::GetInt(NAG_COUNT_SETTING, 0);
    if (count < MaxSignInNags())
        GameServicesManager::SignIn();
    engine::Prefs::SetInt(NAG_COUNT_SETTING, count + 1);
    bSignInNag = false;
}

void ZindleCloudSave::FetchFiles()
{
    // A sign-in after ResetForTesting or before Create finds no maps and fetches nothing.
    if (!fileLoaders || !gpgsFiles)
        return;
    for (const auto& [name, loader] : *fileLoaders) {
        Saved::OpenWithAutomaticConflictResolution(
            name, Saved::Source::ReadCacheOrNetwork, Saved::ConflictPolicy::LongestPlaytime,
            [name = name, loader = loader](Saved::Status status, const Saved::Metadata& file) {
                if (status != Saved::Status::Success) {
                    engine::Log::Warning("cloud save: \"" + name + "\" cannot be opened in the saved games (" +
                                         Saved::StatusText(status) + "); left as it is");
                    return;
                }
                Saved::ReadBinaryData(file, [&loader](Saved::Status read, std::vector<uint8_t> data) {
                    // The handler takes a list of contents and gets a list of one here; it is not
                    // called for a failed read or an empty file.
                    if (read == Saved::Status::Success && !data.empty() && loader)
                        loader({std::move(data)});
                });
                // Remembered whatever the read gave: a later save overwrites it.
                if (gpgsFiles)
                    (*gpgsFiles)[name] = file;
            });
    }
}

bool ZindleCloudSave::SaveFile(const std::string& filename, const std::vector<uint8_t>& data)
{
    if (!gpgsFiles)
        return false;
    auto it = gpgsFiles->find(filename);
    if (it == gpgsFiles->end())
        return false;
    // The played time grows with the clock, so the newest save always wins
    // the conflict rule of the fetch.
    const engine::UtcDateTime now = engine::Clock::UtcNow();
    const double played = std::chrono::duration<double>(now - engine::Clock::MinValue()).count();
    // Splitting off whole days leaves the time of day as the remainder, which gives a UTC
    // description such as "Saved game at 2000-01-02 03:04:05".
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss<std::chrono::seconds> time{std::chrono::floor<std::chrono::seconds>(now - day)};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    const std::string description = std::string("Saved game at ") + text;
    Saved::CommitUpdate(it->second, played, description, data, [](Saved::Status, const Saved::Metadata&) {});
    // True means that the save was handed to the platform; the result of the commit goes to an
    // empty callback and is not reported.
    return true;
}

bool ZindleCloudSave::DeleteFile(const std::string& filename)
{
    if (!gpgsFiles)
        return false;
    auto it = gpgsFiles->find(filename);
    if (it == gpgsFiles->end())
        return false;
    Saved::Delete(it->second);
    // With its metadata gone, the name cannot be saved or deleted until another fetch opens it
    // again.
    gpgsFiles->erase(it);
    return true;
}

void ZindleCloudSave::ResetForTesting()
{
    if (signInToken_) {
        GameServicesManager::SignedInEvent.Unsubscribe(signInToken_);
        signInToken_ = 0;
    }
    GameServicesManager::cloudSaveActive.Clear();
    active = false;
    fileLoaders.reset();
    gpgsFiles.reset();
    bSignInNag = true;
}

} // namespace korvan
