#pragma once

#include <array>
#include <cstdint>

namespace engine {

// The seeded pseudo-random generator behind every reproducible choice of the
// game (course expansion, section seeds, props, traffic). It is Knuth's
// subtractive generator in its common class-library form, so that a seed
// gives the same sequence on every device and replays rebuild their course.
// Every draw takes exactly one step of the sequence.
class SeededRandom {
public:
    // Seeded from the system clock.
    SeededRandom();
    explicit SeededRandom(int32_t seed);

    // An integer in [0, 2^31 - 2].
    int32_t Next();
    // floor(NextDouble() * n); n must not be negative.
    int32_t Next(int32_t n);
    // a + floor(NextDouble() * (b - a)); a when b == a; a > b is an error.
    int32_t Next(int32_t a, int32_t b);
    // Next() times the double nearest 1 / (2^31 - 1), in [0, 1).
    double NextDouble();

private:
    int32_t Sample();

    std::array<int32_t, 56> seedArray_{};
    int inext_ = 0;
    int inextp_ = 21;
};

} // namespace engine
