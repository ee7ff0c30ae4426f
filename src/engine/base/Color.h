/*
 * Defines a float colour for arithmetic and a byte colour for compact storage, with conversions
 * both ways. The float operators work on each channel, alpha included, without clamping, so
 * results may leave 0..1 until ToColor32 brings them back into range. Neither ToColor32 nor
 * ToColor applies the sRGB curve; callers do that through linear and gamma.
 */
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// Declared early because ToColor32 names it as a return type before its definition.
struct Color32;

// A linear RGBA colour with float channels (normally 0..1).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Opaque by default, so a default colour equals Black(), not Clear().
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    explicit Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    glm::vec3 ToVec3() const { return {r, g, b}; }
    Color32 ToColor32() const;

    // Components clamped to [0, 1] before the blend; t is clamped too.
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);

    // Hue, saturation and value in [0, 1].
    static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);
    // The result has alpha 1, so a caller that needs the source alpha must restore it.
    static Color HSVToRGB(float h, float s, float v);

    // sRGB transfer function per colour channel (alpha unchanged).
    Color linear() const;
    Color gamma() const;
    // The weights add up to 1, so white gives about 1; alpha is ignored.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha as well: White() * 0.5f is half transparent, not just darker.
    Color operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    // Exact float comparison; colours reached by different calculations may differ in the last
    // bits.
    bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// An 8-bit-per-channel colour.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    bool operator==(const Color32&) const = default;
};

} // namespace engine
