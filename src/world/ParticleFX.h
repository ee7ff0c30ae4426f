#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvan {

// A particle-effect asset: the template object of the effect (an emitter
// and its renderer on its root), the size of its ring of instances and the
// id it is recorded and spawned under in replays. Packaged as JSON under
// ResourceRoot + "/ParticleFX":
//
//   {"effectTemplate": "Korvan/ParticleFX/Templates/Dust", "poolSize": 10, "typeID": 1}
//
// The asset's name is its file name.
class ParticleFX {
public:
    std::string name;
    std::string effectTemplate;
    int poolSize = 10;
    int typeID = -1;

    // The asset at a resource path; nullopt (reason in *error) when it is
    // missing or malformed.
    static std::optional<ParticleFX> Load(const std::string& path, std::string* error = nullptr);
    // Every asset of a folder, in the order the resource system lists them.
    static std::vector<ParticleFX> LoadFolder(const std::string& folder);
};

} // namespace korvan
