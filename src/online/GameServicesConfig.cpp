/*
 * Reads a JSON resource into two tables, achievements and leaderboards, looked up by name. The
 * first instance() call loads it through FromJson and keeps the result for later calls. Input of
 * the wrong shape does not stop the load: it is logged and leaves empty tables, or records with
 * empty texts, behind.
 */
#include "online/GameServicesConfig.h"

#include <memory>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

namespace {

// Null until the first instance() call. A failed load fills it too, so the warning comes once and
// the load is not retried.
std::unique_ptr<GameServicesConfig> table;

// The ids of one entry; a malformed entry is reported and keeps its place.
template <class Record>
Record ReadEntry(const std::string& section, const std::string& name, const nlohmann::ordered_json& entry, int32_t id)
{
    Record record;
    // Set before the checks, so a malformed entry still carries its number.
    record.id = id;
    if (!entry.is_object()) {
        engine::Log::Warning("game services config: " + section + " \"" + name + "\" is not an object");
        return record;
    }
    auto text = [&](const char* member) {
        const auto it = entry.find(member);
        if (it != entry.end() && it->is_string())
            return it->get<std::string>();
        engine::Log::Warning("game services config: " + section + " \"" + name + "\" has no text \"" + member + "\"");
        return std::string();
    };
    record.platformId = text("platformId");
    record.otherPlatformId = text("otherPlatformId");
    return record;
}

template <class Record>
std::map<std::string, Record> ReadSection(const nlohmann::ordered_json& document, const char* section)
{
    std::map<std::string, Record> out;
    const auto it = document.find(section);
    // A missing section is silently empty; only one of the wrong type is logged.
    if (it == document.end())
        return out;
    if (!it->is_object()) {
        engine::Log::Warning(std::string("game services config: \"") + section + "\" is not an object; none read");
        return out;
    }
    // Numbers start at 0 in each section and follow the document's order, which ordered_json
    // keeps. Of a, b and c with b malformed, c still gets 2; a new entry placed before it would
    // shift it to 3.
    int32_t id = 0;
    for (const auto& [name, entry] : it->items())
        out[name] = ReadEntry<Record>(section, name, entry, id++);
    return out;
}

} // namespace

GameServicesConfig GameServicesConfig::FromJson(const nlohmann::ordered_json& document)
{
    GameServicesConfig config;
    if (!document.is_object()) {
        engine::Log::Warning("game services config: the document is not an object");
        return config;
    }
    config.achievements = ReadSection<Achievement>(document, "achievements");
    config.leaderboards = ReadSection<Leaderboard>(document, "leaderboards");
    return config;
}

const GameServicesConfig& GameServicesConfig::instance()
{
    if (!table) {
        const std::string path = Global::ResourcePrefix() + RESOURCE;
        std::string error;
        const auto document = engine::Resources::LoadJson(path, &error);
        if (document) {
            table = std::make_unique<GameServicesConfig>(FromJson(*document));
        } else {
            engine::Log::Warning("game services config: " + error + "; no leaderboard or achievement is known");
            table = std::make_unique<GameServicesConfig>();
        }
    }
    return *table;
}

const GameServicesConfig::Leaderboard* GameServicesConfig::FindLeaderboard(const std::string& name) const
{
    const auto it = leaderboards.find(name);
    // Points into this config's own map, so it lasts no longer than the config does.
    return it == leaderboards.end() ? nullptr : &it->second;
}

const GameServicesConfig::Achievement* GameServicesConfig::FindAchievement(const std::string& name) const
{
    const auto it = achievements.find(name);
    return it == achievements.end() ? nullptr : &it->second;
}

void GameServicesConfig::ResetForTesting()
{
    // The next instance() call loads again; references and pointers taken from the old table
    // dangle after this.
    table.reset();
}

} // namespace korvan
