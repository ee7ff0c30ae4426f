#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "ui/UIPaletteData.h"

namespace korvan {

// The loaded palettes: every palette asset of the resource folder
// "UIPalettes", looked up by "Palette.ID". Created on first use.
class UIPaletteManager {
public:
    static constexpr const char* FOLDER = "UIPalettes";

    std::vector<UIPaletteData> data;
    std::map<std::string, engine::Color> colorLookup;

    static engine::Event<const std::string&> onPaletteColorUpdated;

    static UIPaletteManager& instance();
    // Drops the instance (tests and content reloads): the next use loads anew.
    static void Reset();

    static void Refresh();
    static bool TryGetColor(const std::string& key, engine::Color& colour);
    // Magenta for an unknown key.
    static engine::Color GetColor(const std::string& key);
    static std::vector<std::string> GetPaletteNames();
    static std::vector<std::string> GetKeyNames(const std::string& paletteName);
    // Applies an edited palette's colours: known keys change and are told,
    // new keys are added silently.
    static void OnPaletteUpdated(const UIPaletteData& palette);

private:
    void LoadPalettes();
    static std::unique_ptr<UIPaletteManager> instance_;
};

} // namespace korvan
