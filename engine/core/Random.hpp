#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The engine's one random generator; seed it for repeatable runs.
class Random {
public:
    explicit Random(std::uint64_t seed = 5489u) : engine_(seed) {}
    void seed(std::uint64_t value) { engine_.seed(value); }

    // A whole number from min up to but excluding max; min itself when max <= min.
    int range(int min, int max);
    // A real number from min to max, both ends included.
    float range(float min, float max);
    // A real number from 0 to 1, both ends included.
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

} // namespace engine
