/*
 * Locates and reads the JSON behind a data set for the class template that turns it into entries.
 * LoadDocument gets its path from ResourcePath and parses the file. EntriesOf then picks out the
 * array the template loops over, and ReportBad logs a failure.
 */
#include "core/InstancedDataSet.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan::datasets {

std::string ResourcePath(std::string_view folderName)
{
    const std::string root = Global::ResourceRoot();
    if (root.empty() || folderName.empty())
        return {};
    std::string path = root + "/Datasets/" + std::string(folderName);
    return engine::Resources::IsValidPath(path) ? path : std::string();
}

std::optional<nlohmann::ordered_json> LoadDocument(std::string_view folderName, std::string* error)
{
    const std::string path = ResourcePath(folderName);
    // Returns without touching *error, so LoadInstance sees an empty reason and does not log a
    // missing set as a bad one.
    if (path.empty() || !engine::Resources::Exists(path))
        return std::nullopt;
    std::string reason;
    auto document = engine::Resources::LoadJson(path, &reason);
    if (!document && error)
        *error = "data set \"" + std::string(folderName) + "\": " + (reason.empty() ? "unreadable" : reason);
    return document;
}

// The result refers into document, which must outlive it.
const nlohmann::ordered_json& EntriesOf(const nlohmann::ordered_json& document)
{
    if (!document.is_object())
        throw DataSetError("a data set is a JSON object with a \"values\" array");
    auto it = document.find("values");
    if (it == document.end() || !it->is_array())
        throw DataSetError("a data set needs a \"values\" array");
    return *it;
}

void ReportBad(std::string_view reason)
{
    engine::Log::Error(reason);
}

} // namespace korvan::datasets
