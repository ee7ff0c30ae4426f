/*
 * Holds the palettes in two forms: the parsed list, which answers name queries, and a flat key
 * map, which answers colour lookups. The static calls go through instance(), so the first of them
 * loads the folder. Edits reach the map alone and are announced key by key, while a reload
 * rebuilds both forms and announces nothing.
 */
#include "ui/UIPaletteManager.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

std::unique_ptr<UIPaletteManager> UIPaletteManager::instance_;
engine::Event<const std::string&> UIPaletteManager::onPaletteColorUpdated;

UIPaletteManager& UIPaletteManager::instance()
{
    if (!instance_) {
        instance_ = std::make_unique<UIPaletteManager>();
        instance_->LoadPalettes();
    }
    return *instance_;
}

// References taken from instance() end here, while the event is a separate static and keeps its
// subscribers.
void UIPaletteManager::Reset()
{
    instance_.reset();
}

void UIPaletteManager::LoadPalettes()
{
    data.clear();
    const std::string folder = Global::ResourceRoot() + "/" + FOLDER;
    for (const std::string& path : engine::Resources::ListFolder(folder)) {
        std::string error;
        auto json = engine::Resources::LoadJson(path, &error);
        UIPaletteData palette;
        // The part after the last slash: "UIPalettes/Main" gives "Main". Without a slash, npos + 1
        // wraps to 0 and the whole path is the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        // A file that fails to load or parse is logged and left out; the others still load.
        if (!json || !UIPaletteData::FromJson(name, *json, palette, &error)) {
            engine::Log::Error("palette " + path + " skipped: " + error);
            continue;
        }
        data.push_back(std::move(palette));
    }
    std::map<std::string, engine::Color> lookup;
    for (const auto& palette : data) {
        for (const auto& [key, colour] : palette.GenerateData()) {
            // Keys are unique across palettes; the first palette keeps a
            // key that a later one repeats.
            if (!lookup.emplace(key, colour).second)
                engine::Log::Warning("palette key " + key + " is defined twice; the first is kept");
        }
    }
    colorLookup = std::move(lookup);
}

// Graphics already bound keep their colour until they next sync, since no change event is raised
// here.
void UIPaletteManager::Refresh()
{
    instance().LoadPalettes();
}

bool UIPaletteManager::TryGetColor(const std::string& key, engine::Color& colour)
{
    const auto& lookup = instance().colorLookup;
    auto it = lookup.find(key);
    if (it == lookup.end())
        return false;
    colour = it->second;
    return true;
}

engine::Color UIPaletteManager::GetColor(const std::string& key)
{
    // Stays in place on a miss, because TryGetColor writes only when it finds the key.
    engine::Color c(1, 0, 1, 1);
    TryGetColor(key, c);
    return c;
}

std::vector<std::string> UIPaletteManager::GetPaletteNames()
{
    std::vector<std::string> names;
    for (const auto& p : instance().data)
        names.push_back(p.name);
    return names;
}

std::vector<std::string> UIPaletteManager::GetKeyNames(const std::string& paletteName)
{
    std::vector<std::string> ids;
    for (const auto& p : instance().data) {
        if (p.name != paletteName)
            continue;
        for (const auto& c : p.colors)
            ids.push_back(c.ID);
    }
    return ids;
}

// The palette list is left alone, so a key added here is not listed by GetKeyNames, and the next
// Refresh drops these edits.
void UIPaletteManager::OnPaletteUpdated(const UIPaletteData& palette)
{
    auto& lookup = instance().colorLookup;
    for (const auto& c : palette.colors) {
        const std::string key = palette.name + "." + c.ID;
        auto it = lookup.find(key);
        if (it == lookup.end()) {
            lookup.emplace(key, c.color);
            continue;
        }
        // Stored before the event is raised, because listeners read the new colour back through
        // TryGetColor.
        it->second = c.color;
        onPaletteColorUpdated.Invoke(key);
    }
}

} // namespace korvan
