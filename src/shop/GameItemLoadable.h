#pragma once

#include <string>
#include <string_view>

#include "core/DataSetItem.h"

namespace engine {
class GameObject;
}

namespace korvan {

// A data set entry that comes with a 3D model template: the template lies
// under the resource root in the entry's folder, named by `fileName`.
class GameItemLoadable : public DataSetItem {
public:
    std::string fileName;

    // The template's resource path: ResourceRoot + "/" + folderName + "/" + fileName.
    std::string ModelPath(std::string_view folderName) const;
    // A new instance of the model template; nullptr when it is missing.
    virtual engine::GameObject* LoadObject(std::string_view folderName) const;

    void Read(const nlohmann::ordered_json& entry) override;
};

} // namespace korvan
