#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// Keeps its object across scene loads from the moment it starts.
class DontUnload : public engine::Component {
public:
    void Start() override;
};

} // namespace korvan
