#pragma once

#include <string>
#include <string_view>

#include "engine/base/Color.h"

namespace engine {

// Values every shader reads, set for the whole game: "globalColor" (white
// unless set) multiplies every lit and unlit colour. Main thread only.
class Shader {
public:
    static void SetGlobalColor(std::string_view name, const Color& value);
    static Color GetGlobalColor(std::string_view name, const Color& fallback = Color::White());
    static void SetGlobalFloat(std::string_view name, float value);
    static float GetGlobalFloat(std::string_view name, float fallback = 0.0f);
    // Forgets every global value.
    static void ResetGlobals();

    // Whether the renderer knows a shader by this name.
    static bool Exists(std::string_view name);
};

} // namespace engine
