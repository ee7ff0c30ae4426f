/*
 * Tick sums per-frame rates until the interval runs out, then shows their average through ToNumber
 * and starts a new interval. Update feeds it unscaled time, so slowing the game does not alter the
 * reading.
 */
#include "ui/FPSCounter.h"

#include <cmath>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace korvan {

void FPSCounter::Awake()
{
    text = gameObject()->GetComponent<engine::Text>();
}

std::string_view FPSCounter::ToNumber(float fps)
{
    long long n = static_cast<long long>(std::trunc(static_cast<double>(fps) * 100.0));
    // Keeps five digits: 1234.5 becomes 123450, then 23450, shown as 234.50.
    n %= 100000;
    if (n < 0)
        n = 0;
    long long whole = n / 100;
    int frac = static_cast<int>(n % 100);
    char digits[4];
    int count = 0;
    do {
        // Digits come out lowest first and are copied in reverse below.
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0 && count < 3);
    size_t at = 0;
    while (count > 0)
        buffer_[at++] = digits[--count];
    buffer_[at++] = '.';
    buffer_[at++] = static_cast<char>('0' + frac / 10);
    buffer_[at++] = static_cast<char>('0' + frac % 10);
    for (char c : {' ', 'F', 'P', 'S'})
        buffer_[at++] = c;
    // The longest text, three digits plus ".00 FPS", fills ten places, leaving the eleventh for
    // this terminator.
    buffer_[at] = '\0';
    // The view is valid until the next call overwrites the buffer.
    return std::string_view(buffer_.data(), at);
}

void FPSCounter::Update()
{
    Tick(engine::Time::UnscaledDeltaTime());
}

void FPSCounter::Tick(float delta)
{
    if (delta <= 0.0f)
        return;
    timeleft -= delta;
    accum += 1.0f / delta;
    ++frames;
    if (timeleft > 0.0f)
        return;
    float fps = accum / static_cast<float>(frames);
    if (text) {
        text->SetText(std::string(ToNumber(fps)));
        text->SetColor(fps < 10.0f ? engine::Color(1, 0, 0, 1)
                                   : fps < 30.0f ? engine::Color(1, 0.92f, 0.016f, 1) : engine::Color(0, 1, 0, 1));
    }
    accum = 0.0f;
    frames = 0;
    timeleft = updateInterval;
}

} // namespace korvan
