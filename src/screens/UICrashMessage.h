#pragma once

#include <string>

#include "core/CrashType.h"
#include "engine/scene/Component.h"

namespace korvan {

// The crash message on its own text: what the crash the run ended in says.
// No crash type has a message, so the text stays empty.
class UICrashMessage : public engine::Component {
public:
    static std::string GetCrashMessage(CrashType crashType);

    void OnEnable() override;
};

} // namespace korvan
