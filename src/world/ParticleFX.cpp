/*
 * Reads particle-effect descriptions from JSON into plain values, checking types by hand so that a
 * bad asset becomes an error text rather than an exception. LoadFolder runs Load on each JSON
 * entry, logs the failures and keeps the rest.
 */
#include "world/ParticleFX.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

std::optional<ParticleFX> ParticleFX::Load(const std::string& path, std::string* error)
{
    std::string reason;
    auto doc = engine::Resources::LoadJson(path, &reason);
    auto fail = [&](const std::string& why) -> std::optional<ParticleFX> {
        if (error)
            *error = path + ": " + why;
        return std::nullopt;
    };
    if (!doc)
        return fail(reason.empty() ? "missing" : reason);
    if (!doc->is_object())
        return fail("not an object");
    ParticleFX fx;
    // For "FX/Dust" this gives "Dust"; without a slash, npos + 1 wraps to 0 and the whole path is
    // the name.
    fx.name = path.substr(path.find_last_of('/') + 1);
    auto tpl = doc->find("effectTemplate");
    if (tpl == doc->end() || !tpl->is_string())
        return fail("effectTemplate is not a text");
    fx.effectTemplate = tpl->get<std::string>();
    // Optional: when absent the default of 10 stays, but a wrong type rejects the whole asset.
    // Values below 1 are raised, so -3 becomes 1.
    if (auto it = doc->find("poolSize"); it != doc->end()) {
        if (!it->is_number_integer())
            return fail("poolSize is not an integer");
        fx.poolSize = std::max(1, it->get<int>());
    }
    if (auto it = doc->find("typeID"); it != doc->end()) {
        if (!it->is_number_integer())
            return fail("typeID is not an integer");
        fx.typeID = it->get<int>();
    }
    return fx;
}

std::vector<ParticleFX> ParticleFX::LoadFolder(const std::string& folder)
{
    std::vector<ParticleFX> out;
    for (const auto& path : engine::Resources::ListFolder(folder)) {
        auto located = engine::Resources::Locate(path, {".json"});
        // Entries that do not resolve to a .json file are skipped without an error.
        if (!located || located->extension() != ".json")
            continue;
        std::string error;
        if (auto fx = Load(path, &error))
            out.push_back(std::move(*fx));
        else
            engine::Log::Error("particle effect " + error);
    }
    return out;
}

} // namespace korvan
