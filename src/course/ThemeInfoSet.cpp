/*
 * Loads the list of themes from JSON once and keeps it for later calls. instance reads the
 * document and passes it to FromJson, which builds one theme per entry through ThemeFromJson,
 * reading a separate file where the entry is a path. Errors travel upwards as text and are logged
 * in instance. The kept set owns the theme that ThemeInfo's current pointer refers to, so that
 * pointer is unbound before the set is dropped or replaced.
 */
#include "course/ThemeInfoSet.h"

#include "core/Global.h"
#include "course/KorvanThemeInfo.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

namespace {

std::unique_ptr<ThemeInfoSet>& Kept()
{
    static std::unique_ptr<ThemeInfoSet> kept;
    return kept;
}

// A set that failed to load is not read again on every call (once a frame):
// the error is said once, until the set is cleared.
bool& Failed()
{
    static bool failed = false;
    return failed;
}

} // namespace

ThemeInfoSet* ThemeInfoSet::instance()
{
    auto& kept = Kept();
    if (kept)
        return kept.get();
    // After a failed load the file is left alone until ClearInstance or SetInstance lowers the
    // flag.
    if (Failed())
        return nullptr;
    const std::string root = Global::ResourceRoot();
    const std::string path = root + "/" + RESOURCE_NAME;
    std::string error;
    auto document = engine::Resources::LoadJson(path, &error);
    if (!document) {
        Failed() = true;
        engine::Log::Error("theme set \"" + path + "\": " + (error.empty() ? "missing" : error));
        return nullptr;
    }
    kept = FromJson(*document, path, root, &error);
    if (!kept) {
        Failed() = true;
        engine::Log::Error(error);
    }
    return kept.get();
}

void ThemeInfoSet::ClearInstance()
{
    // Unbinding comes first: the current theme is owned by the set that the next line destroys.
    ThemeInfo::Unbind();
    Kept().reset();
    Failed() = false;
}

void ThemeInfoSet::SetInstance(std::unique_ptr<ThemeInfoSet> set)
{
    ThemeInfo::Unbind();
    Kept() = std::move(set);
    Failed() = false;
}

std::unique_ptr<ThemeInfo> ThemeInfoSet::ThemeFromJson(const nlohmann::ordered_json& document,
                                                       std::string_view source, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<ThemeInfo> {
        if (error)
            *error = "theme \"" + std::string(source) + "\": " + why;
        return nullptr;
    };
    if (!document.is_object())
        return fail("not an object");
    std::string type = "KorvanThemeInfo";
    if (auto it = document.find("type"); it != document.end()) {
        if (!it->is_string())
            return fail("\"type\" is not a text");
        type = it->get<std::string>();
    }
    std::unique_ptr<ThemeInfo> theme;
    if (type == "KorvanThemeInfo")
        theme = std::make_unique<KorvanThemeInfo>();
    else if (type == "ThemeInfo")
        theme = std::make_unique<ThemeInfo>();
    else
        return fail("unknown type \"" + type + "\"");
    std::string why;
    if (!theme->LoadJson(document, &why))
        return fail(why);
    return theme;
}

std::unique_ptr<ThemeInfoSet> ThemeInfoSet::FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                                     std::string_view resourceRoot, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<ThemeInfoSet> {
        if (error)
            *error = "theme set \"" + std::string(source) + "\": " + why;
        return nullptr;
    };
    if (!document.is_object())
        return fail("not an object");
    auto data = document.find("data");
    if (data == document.end() || !data->is_array())
        return fail("\"data\" must be an array of themes");
    // A misspelt key fails the load instead of being ignored.
    for (const auto& [key, value] : document.items())
        if (key != "data")
            return fail("unknown field \"" + key + "\"");

    auto set = std::make_unique<ThemeInfoSet>();
    // A theme's place in the array becomes its index. One bad entry fails the whole set, because
    // skipping it would shift the index of the themes after it.
    for (size_t i = 0; i < data->size(); ++i) {
        const auto& entry = (*data)[i];
        std::string why;
        std::unique_ptr<ThemeInfo> theme;
        if (entry.is_string()) {
            const std::string path = std::string(resourceRoot) + "/" + entry.get<std::string>();
            auto themeDocument = engine::Resources::LoadJson(path, &why);
            if (!themeDocument)
                return fail("theme " + std::to_string(i) + " \"" + path + "\": " + (why.empty() ? "missing" : why));
            theme = ThemeFromJson(*themeDocument, path, &why);
            // A theme file without a name takes the last part of its path: "Themes/SanFrancisco"
            // gives "SanFrancisco". With no slash, rfind returns npos and npos + 1 wraps to 0, so
            // the whole text is kept.
            if (theme && theme->name.empty())
                theme->name = entry.get<std::string>().substr(entry.get<std::string>().rfind('/') + 1);
        } else {
            // An inline theme has no path to name it in errors, so it goes by its source and
            // index, the third entry as source[2].
            theme = ThemeFromJson(entry, std::string(source) + "[" + std::to_string(i) + "]", &why);
        }
        if (!theme)
            return fail(why);
        set->data.push_back(std::move(theme));
    }
    return set;
}

} // namespace korvan
