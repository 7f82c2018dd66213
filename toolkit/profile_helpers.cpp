/*
 * Offers profile helpers that, unlike the commands, report most problems with a print_line message
 * and an empty or unchanged vector instead of stopping. pro_fitn takes a mean of five samples
 * around each chosen wavelength through mean_of_five, then fits and evaluates a polynomial.
 * profil_blur checks the window before handing the profile to savgol_filter. profil_clean copies
 * the data and applies clean_zone from profile_operations. estimate_extinction_A reads the subtype
 * digit and the luminosity class out of the type string, then adds the two table values to get
 * (B-V)0; it throws for an unrecognised type.
 */
#include "toolkit/profile_helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "toolkit/console.h"
#include "toolkit/numeric/fitting.h"
#include "toolkit/numeric/savgol.h"
#include "toolkit/profile_operations.h"

namespace korvane_util {

namespace {
// Intrinsic (B-V)0 values indexed by the subtype digit, 0 to 9; the luminosity offset is added on
// top.
constexpr std::array<double, 10> kDwarfColours = {-0.02, -0.01, 0.02, 0.06, 0.10,
                                                  0.13,  0.16,  0.18, 0.20, 0.22};

// Luminosity class text and the colour offset it adds; lookup is by substring, which is why the
// table order matters.
struct ClassOffset {
    const char* name;
    double offset;
};
// In the order they are looked for: IV before I and V, III before II before I.
constexpr std::array<ClassOffset, 5> kClassOffsets = {
    {{"IV", 0.02}, {"III", 0.04}, {"II", 0.06}, {"I", 0.08}, {"V", 0.0}}};

// Example with n = 10: k = 1 becomes 3 (samples 1..5), k = 7 becomes 5 (samples 3..7), and k = 6
// stays (samples 4..8).
double mean_of_five(std::span<const double> data, std::size_t k) {
    const std::size_t n = data.size();
    if (k < 3) k += 2;
    if (k + 4 > n) k -= 2;
    double sum = 0.0;
    for (std::size_t i = k - 2; i <= k + 2; ++i) sum += data[i];
    return sum / 5.0;
}
}  // namespace

std::vector<double> pro_fitn(std::span<const double> data, std::span<const double> wavelengths,
                             std::span<const double> chosen) {
    // Fewer than five wavelengths, or data and wavelengths of different lengths, return an empty
    // vector without any message.
    if (wavelengths.size() < 5 || data.size() != wavelengths.size()) return {};
    std::vector<double> values;
    for (double w : chosen) {
        if (w < wavelengths.front() || w > wavelengths.back()) {
            print_line("ERROR: Wavelength out of spectral range.");
            return {};
        }
        // Each range check happens as its mean is taken, so the first out-of-range wavelength ends
        // the call.
        values.push_back(mean_of_five(data, nearest_index(wavelengths, w)));
    }
    // Tested after the loop, so with too few points an out-of-range wavelength is reported instead
    // of this message.
    if (chosen.size() < 3) {
        print_line("Pas assez de points sélectionnés");
        return {};
    }
    // Three points give an exact parabola; four or more give a least-squares cubic.
    const std::vector<double> polynomial = polyfit(chosen, values, chosen.size() == 3 ? 2 : 3);
    return polyval(polynomial, wavelengths);
}

std::vector<double> profil_blur(std::span<const double> profile, int coef) {
    const auto size = static_cast<long long>(profile.size());
    // Compared before the even-to-odd increment, so coef = size - 1 passes even when it then grows
    // to size.
    if (coef > size - 1) {
        print_line("ERROR: Coefficient parameter too large (maximal value is: " + std::to_string(size - 1) +
                   ").");
        return {};
    }
    if (coef % 2 == 0) ++coef;
    // Example: coef 2 or 3 gives a window of 3 and an unchanged copy, while coef 4 becomes 5 and
    // is smoothed.
    if (coef <= 3) return {profile.begin(), profile.end()};
    return savgol_filter(profile, static_cast<std::size_t>(coef), 3);
}

std::vector<double> profil_clean(std::span<const double> wavelengths, std::span<const double> data, double w1,
                                 double w2) {
    std::vector<double> repaired(data.begin(), data.end());
    const std::size_t n = std::min(wavelengths.size(), data.size());
    // With fewer than four samples the indices 3 and n - 4 tested below would not exist, so the
    // data is returned untouched.
    if (n < 4) return repaired;
    if (w2 < w1) std::swap(w1, w2);
    // These range messages are only printed; the repair still goes ahead when the indices allow
    // it.
    if (w1 < wavelengths[3]) print_line("ERROR: In pro_clean, wavelength out of range.");
    if (w2 > wavelengths[n - 4]) print_line("ERROR: In pro_clean, wavelength out of range.");
    const std::size_t left = nearest_index(wavelengths.first(n), w1);
    const std::size_t right = nearest_index(wavelengths.first(n), w2);
    // The repair requires at least one sample outside the zone on each side; clean_zone then also
    // requires the indices to be at least 4 apart.
    if (left >= 1 && right + 1 < n) clean_zone(repaired, wavelengths.first(n), left, right);
    return repaired;
}

ExtinctionEstimate estimate_extinction_A(double BV_obs, const std::string& spectral_type, double Rv) {
    std::string upper = spectral_type;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The scan skips any 'A' that is not followed by a digit; in "A5III" it stops at index 0 and
    // reads subtype 5.
    std::size_t at = upper.find('A');
    while (at != std::string::npos &&
           (at + 1 >= upper.size() || !std::isdigit(static_cast<unsigned char>(upper[at + 1]))))
        at = upper.find('A', at + 1);
    if (at == std::string::npos) throw std::invalid_argument("Pas un type A reconnu: " + spectral_type);

    ExtinctionEstimate estimate;
    estimate.spectral_type = spectral_type;
    estimate.subtype = upper[at + 1] - '0';
    estimate.luminosity_class = "V";
    double offset = 0.0;
    // The first table entry found anywhere in the type string wins, and "V" is kept when none
    // matches; "A2III" matches "III" with offset 0.04.
    for (const ClassOffset& luminosity : kClassOffsets) {
        if (upper.find(luminosity.name) == std::string::npos) continue;
        estimate.luminosity_class = luminosity.name;
        offset = luminosity.offset;
        break;
    }
    // Example: A2III gives 0.02 + 0.04 = 0.06; with B-V 0.30 and Rv 3.1, E(B-V) = 0.24 and A_V =
    // 0.744.
    estimate.BV0 = kDwarfColours[static_cast<std::size_t>(estimate.subtype)] + offset;
    estimate.E_BV = BV_obs - estimate.BV0;
    estimate.A_V = Rv * estimate.E_BV;
    return estimate;
}

}  // namespace korvane_util
