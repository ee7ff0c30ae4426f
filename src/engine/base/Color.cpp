/*
 * Converts colours between float and byte channels, RGB and HSV, and sRGB-encoded and linear
 * values, and blends pairs of colours. ToColor32 and Lerp clamp through one shared helper; the
 * remaining conversions and LerpUnclamped use their input as given.
 */
#include "engine/base/Color.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rounds to nearest instead of truncating: 0.5 gives 127.5, stored as 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

float ToLinear(float c)
{
    // The straight segment near zero also keeps negative input away from pow, which would return
    // NaN.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToGamma(float c)
{
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
} // namespace

Color32 Color::ToColor32() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Color Color::Lerp(const Color& x, const Color& y, float t)
{
    return LerpUnclamped(x, y, Clamp01(t));
}

Color Color::LerpUnclamped(const Color& x, const Color& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

void Color::RGBToHSV(const Color& c, float& h, float& s, float& v)
{
    const float maxc = std::max({c.r, c.g, c.b});
    const float minc = std::min({c.r, c.g, c.b});
    const float delta = maxc - minc;
    v = maxc;
    s = maxc > 0.0f ? delta / maxc : 0.0f;
    // Greys have no hue; leaving here avoids dividing by zero.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    float hue;
    if (maxc == c.r)
        hue = (c.g - c.b) / delta;
    else if (maxc == c.g)
        hue = 2.0f + (c.b - c.r) / delta;
    else
        hue = 4.0f + (c.r - c.g) / delta;
    hue /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, wrapped to
    // 0.917.
    if (hue < 0.0f)
        hue += 1.0f;
    h = hue;
}

Color Color::HSVToRGB(float h, float s, float v)
{
    if (s <= 0.0f)
        return {v, v, v, 1.0f};
    float hh = (h - std::floor(h)) * 6.0f;
    // Hue wraps, so 1.25 acts as 0.25: hh is 1.5, sector 1, f 0.5. The remainder covers a tiny
    // negative hue whose wrapped value rounds up to 1, making hh 6.
    const int sector = static_cast<int>(hh) % 6;
    const float f = hh - std::floor(hh);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0: return {v, t, p, 1.0f};
    case 1: return {q, v, p, 1.0f};
    case 2: return {p, v, t, 1.0f};
    case 3: return {p, q, v, 1.0f};
    case 4: return {t, p, v, 1.0f};
    default: return {v, p, q, 1.0f};
    }
}

Color Color::linear() const { return {ToLinear(r), ToLinear(g), ToLinear(b), a}; }
Color Color::gamma() const { return {ToGamma(r), ToGamma(g), ToGamma(b), a}; }

} // namespace engine
