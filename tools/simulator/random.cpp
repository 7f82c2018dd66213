/*
 * Turns the engine's 64-bit outputs into uniform, normal and Poisson deviates with arithmetic of
 * its own, and derives stream seeds by chaining the 64-bit hash. A Random holds one engine and one
 * cached normal, so the order of calls on one object fixes every number it returns, and normal()
 * alternates between computing a pair and handing back the spare.
 */
#include "tools/simulator/random.h"

#include <cmath>

namespace korvane_sim {

std::uint64_t mix64(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Each part is folded in after hashing the previous result, so changing or swapping purpose, a and
// b gives a different seed; omitted a and b count as zero.
std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a, std::uint64_t b) {
    return mix64(mix64(mix64(mix64(seed) ^ purpose) ^ a) ^ b);
}

// Keeps the top 53 bits and scales by 2^-53, so results are multiples of 2^-53 from 0 to 1 -
// 2^-53, never 1.
double Random::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

std::uint64_t Random::below(std::uint64_t n) {
    // Truncation keeps the result below n because uniform() is below 1: with n = 4, draws in
    // [0.75, 1) give 3.
    return static_cast<std::uint64_t>(uniform() * static_cast<double>(n));
}

double Random::normal() {
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    double u = 0.0, v = 0.0, s = 0.0;
    do {
        u = 2.0 * uniform() - 1.0;
        v = 2.0 * uniform() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    // The same factor yields two independent deviates; the second is cached for the next call.
    spare_ = v * factor;
    has_spare_ = true;
    return u * factor;
}

std::int64_t Random::poisson(double mean) {
    if (mean <= 0.0) return 0;
    // Small means multiply uniforms until the product falls to exp(-mean); the count of extra
    // factors is the deviate.
    if (mean < 10.0) {
        const double limit = std::exp(-mean);
        std::int64_t count = 0;
        double product = uniform();
        while (product > limit) {
            ++count;
            product *= uniform();
        }
        return count;
    }
    // W. Hörmann, "The transformed rejection method for generating Poisson random variables",
    // Insurance: Mathematics and Economics 12 (1993).
    const double root = std::sqrt(mean);
    const double log_mean = std::log(mean);
    const double b = 0.931 + 2.53 * root;
    const double a = -0.059 + 0.02483 * b;
    const double inverse_alpha = 1.1239 + 1.1328 / (b - 3.4);
    const double v_r = 0.9277 - 3.6224 / (b - 2.0);
    // Each attempt draws two uniforms, so how far the stream advances depends on the draws.
    for (;;) {
        const double u = uniform() - 0.5;
        const double v = uniform();
        const double us = 0.5 - std::fabs(u);
        const auto k = static_cast<std::int64_t>(std::floor((2.0 * a / us + b) * u + mean + 0.43));
        if (us >= 0.07 && v <= v_r) return k;
        if (k < 0 || (us < 0.013 && v > us)) continue;
        const double kd = static_cast<double>(k);
        // Exact test against the Poisson log-probability of k, with lgamma(k + 1) giving log k!.
        if (std::log(v) + std::log(inverse_alpha) - std::log(a / (us * us) + b) <=
            -mean + kd * log_mean - std::lgamma(kd + 1.0))
            return k;
    }
}

}  // namespace korvane_sim
