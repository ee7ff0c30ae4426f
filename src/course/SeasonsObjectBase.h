#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "course/SeasonsBase.h"

namespace korvan {

// A season packaged as a data asset under ResourceRoot + "/Seasons". The
// base asset builds no season; an asset type that does overrides
// BuildSeason. Asset format: {"type": "SeasonsObjectBase"} (the default).
class SeasonsObjectBase {
public:
    virtual ~SeasonsObjectBase() = default;

    // The season the asset built; nullptr before BuildSeason or when it
    // builds none.
    const std::shared_ptr<SeasonsBase::Season>& season() const { return season_; }
    // Builds the asset's season (the base builds none).
    virtual void BuildSeason() {}

    // The asset of the type the document names; nullptr with the reason
    // for an unknown type or a bad document.
    static std::unique_ptr<SeasonsObjectBase> FromJson(const nlohmann::ordered_json& document,
                                                       std::string_view source, std::string* error = nullptr);

protected:
    std::shared_ptr<SeasonsBase::Season> season_;
};

} // namespace korvan
