// Portable random numbers for the simulator: the same seed gives the same numbers on every
// machine and standard library. std::mt19937_64 is fully specified by the C++ standard; the
// distributions on top of it are our own, since those of the standard library differ between
// implementations.
//
// A night draws from many independent streams, one per (purpose, image, row), each seeded from
// the night's seed by a SplitMix64 hash, so that images can be generated in parallel and in any
// order with identical results.
#pragma once

#include <cstdint>
#include <random>

namespace korvane_sim {

// SplitMix64 finaliser: a well-mixed 64-bit hash.
std::uint64_t mix64(std::uint64_t value);

// Seed of the stream identified by (seed, purpose, a, b).
std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a = 0,
                          std::uint64_t b = 0);

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1), 53 random bits.
    double uniform();
    // Standard normal deviate (Marsaglia's polar method, second value cached).
    double normal();
    // Poisson deviate of mean `mean` >= 0: multiplication method below 10, Hörmann's
    // transformed rejection (PTRS) from 10 on.
    std::int64_t poisson(double mean);
    // Integer uniform in [0, n).
    std::uint64_t below(std::uint64_t n);

private:
    std::mt19937_64 engine_;
    bool has_spare_ = false;
    double spare_ = 0.0;
};

}  // namespace korvane_sim
