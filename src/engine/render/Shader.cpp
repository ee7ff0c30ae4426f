/*
 * Keeps two process-wide tables of named values, one of colours and one of floats. Setters add or
 * overwrite an entry, and getters return the caller's fallback for a name not in the table.
 * Neither table has a lock, so the one-thread rule covers reads as well as writes.
 */
#include "engine/render/Shader.h"

#include <array>
#include <map>

namespace engine {

namespace {
std::map<std::string, Color, std::less<>>& Colors()
{
    // Built on the first call, so static initialisers in other files can use it too.
    static std::map<std::string, Color, std::less<>> m;
    return m;
}
std::map<std::string, float, std::less<>>& Floats()
{
    static std::map<std::string, float, std::less<>> m;
    return m;
}
} // namespace

void Shader::SetGlobalColor(std::string_view name, const Color& value)
{
    auto& m = Colors();
    // A std::string key is built only for a new name; the transparent comparator lets find take
    // the view as it is.
    if (auto it = m.find(name); it != m.end())
        it->second = value;
    else
        m.emplace(std::string(name), value);
}

Color Shader::GetGlobalColor(std::string_view name, const Color& fallback)
{
    const auto& m = Colors();
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
}

void Shader::SetGlobalFloat(std::string_view name, float value)
{
    auto& m = Floats();
    if (auto it = m.find(name); it != m.end())
        it->second = value;
    else
        m.emplace(std::string(name), value);
}

float Shader::GetGlobalFloat(std::string_view name, float fallback)
{
    const auto& m = Floats();
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
}

void Shader::ResetGlobals()
{
    Colors().clear();
    Floats().clear();
}

bool Shader::Exists(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> known{"Unlit", "VertexLit", "Lit", "Transparent",
                                                           "Particles/Additive", "Particles/AlphaBlended",
                                                           "Custom/Skybox", "LensFlare", "Skinned"};
    // The match is exact, case included: "Lit" is found, "lit" is not.
    for (auto k : known)
        if (k == name)
            return true;
    return false;
}

} // namespace engine
