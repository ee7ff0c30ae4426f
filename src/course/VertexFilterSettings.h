#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Color.h"

namespace korvan {

// One colour filter: colours whose hue, saturation and value all lie in the
// windows (inclusive) are moved by the formulas
//   hue = repeat(hue × hueMul + hueAdd, 1), sat = sat × satMul + satAdd,
//   val = val × valMul + valAdd (saturation and value not clamped).
//
// Asset format (JSON, every field optional):
//   {"type": "VertexFilterSettings", "hueMin": 0.145, "hueMax": 0.249, ...}
class VertexFilterSettings {
public:
    float hueMin = 0.145f;
    float hueMax = 0.249f;
    float satMin = 0.6999999f;
    float satMax = 1.0f;
    float valMin = 0.1725f;
    float valMax = 0.718f;
    float hueMul = 1.0f;
    float hueAdd = 0.0f;
    float satMul = 1.0f;
    float satAdd = 0.0f;
    float valMul = 1.0f;
    float valAdd = 0.0f;

    bool Matches(float hue, float sat, float val) const;
    void ApplyHSV(float& hue, float& sat, float& val) const;
    engine::Color ApplyModifier(float hue, float sat, float val) const;

    bool LoadJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
};

} // namespace korvan
