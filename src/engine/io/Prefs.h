#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The local key-value settings store (device choices: quality, sound,
// theme...). Keys hold an integer, a float or a text; a getter of another
// type than the stored one gives its default; a float that is not finite is
// refused. Changes are kept in memory until Save (also run when the
// application goes to the background and when it quits); an entry of the
// file that cannot be read is left out without costing the others. The
// file lives in the app's data folder ("prefs.json"); a save writes a
// temporary file beside it and renames it into place, so a crash at any
// point leaves the last complete save readable. Main thread only.
class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the store when it changed since the last save; false when the
    // write failed (the previous file is then untouched).
    static bool Save();

    // The settings file; by default AppFolders::Data() / "prefs.json".
    static std::filesystem::path FilePath();
    // Uses another file from now on (tests, tools): unsaved changes are
    // dropped and the store is read afresh from that file on next use.
    static void SetFilePath(const std::filesystem::path& file);
    // Drops unsaved changes; the next use reads the file again.
    static void Reload();
};

} // namespace engine
