/*
 * Samples a circle in the XZ plane and draws random indices, by weight or with some left out; both
 * index functions return -1 when nothing can be picked.
 */
#include "core/MathS.h"

#include <cmath>

#include "engine/base/Random.h"

namespace korvan {

std::vector<glm::vec3> MathS::GetSampledCircle(int sampleCount, float radius)
{
    std::vector<glm::vec3> points(static_cast<size_t>(sampleCount > 0 ? sampleCount : 0));
    GetSampledCircle(std::span<glm::vec3>(points), radius);
    return points;
}

std::span<glm::vec3> MathS::GetSampledCircle(std::span<glm::vec3> buffer, float radius)
{
    if (buffer.empty())
        return buffer;
    // Dividing by the count keeps the last point off the first: 4 samples lie 90 degrees apart.
    const float step = 2.0f * 3.14159265358979f / static_cast<float>(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i) {
        float a = step * static_cast<float>(i);
        buffer[i] = glm::vec3(std::cos(a), 0.0f, std::sin(a)) * radius;
    }
    return buffer;
}

int MathS::WeightedRandomIndex(std::span<const float> chances)
{
    if (chances.empty())
        return -1;
    if (chances.size() == 1)
        return 0;
    const float r = engine::Random::Value();
    float total = 0.0f;
    for (float c : chances)
        total += c;
    // With chances {1, 0, 3} and a draw of 0.5, goal is 2 and the running sums 1, 1, 4 pick index
    // 2.
    const float goal = r * total;
    float running = 0.0f;
    for (size_t i = 0; i < chances.size(); ++i) {
        running += chances[i];
        // A zero chance is skipped even when the draw is exactly 0.
        if (chances[i] > 0.0f && running >= goal)
            return static_cast<int>(i);
    }
    return -1;
}

int MathS::RandomIndexExcluding(int length, std::span<const int> excludeAscending)
{
    const int count = static_cast<int>(excludeAscending.size());
    if (length - count <= 0)
        return -1;
    const int r = engine::Random::Range(0, length - count);
    // Needs ascending, distinct exclusions: for length 5 without {1, 3}, r = 2 fails 2 < 1 and 3 <
    // 3, so 4 is returned.
    for (int j = 0; j < count; ++j) {
        if (r + j < excludeAscending[static_cast<size_t>(j)])
            return r + j;
    }
    return r + count;
}

} // namespace korvan
