/*
 * Simulates a camera's raw frames. make_detector_maps draws the fixed bias, dark and response
 * patterns once. expose turns light into electrons through those maps, adds Poisson noise, cosmic
 * rays and read noise, and converts the result to ADU. master_frame gives a calibration master
 * with noise reduced for a number of frames. Each row takes its own seed from the caller's seed, a
 * Purpose tag and the row index, so the numbers drawn for a row do not depend on which OpenMP
 * thread handles it.
 */
#include "tools/simulator/detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/simulator/random.h"

namespace korvane_sim {

using korvane_util::Image;

namespace {

// Tags that give each kind of draw its own seed; expose adds 100 to pixel_noise for read noise, so
// read noise never reuses the photon-noise numbers.
enum Purpose : std::uint64_t {
    bias_columns = 11,
    dark_pixels = 12,
    response_pixels = 13,
    pixel_noise = 14,
    cosmics = 15
};

// A cosmic-ray track: a short segment of deposited charge, spread over neighbouring pixels.
void add_cosmic_ray(Image& electrons, Random& random) {
    const double row = random.uniform() * static_cast<double>(electrons.rows());
    const double column = random.uniform() * static_cast<double>(electrons.columns());
    const double angle = random.uniform() * std::numbers::pi;
    // A product of two uniforms favours short tracks; lengths fall between 1 and 10 pixels.
    const double length = 1.0 + 9.0 * random.uniform() * random.uniform();
    // Log-uniform between 800 and 800 x 15 = 12000 electrons.
    const double charge = 800.0 * std::exp(random.uniform() * std::log(15.0));
    // About four samples per pixel of length; the charge of each sample is shared bilinearly among
    // four pixels. Shares that land off the image are dropped, so a hit near an edge deposits less
    // than its full charge.
    const int steps = static_cast<int>(length * 4.0) + 1;
    for (int s = 0; s < steps; ++s) {
        const double f = steps == 1 ? 0.0 : static_cast<double>(s) / (steps - 1) - 0.5;
        const double r = row + f * length * std::sin(angle);
        const double c = column + f * length * std::cos(angle);
        const auto r0 = static_cast<long>(std::floor(r));
        const auto c0 = static_cast<long>(std::floor(c));
        const double fr = r - static_cast<double>(r0), fc = c - static_cast<double>(c0);
        const double share[2][2] = {{(1 - fr) * (1 - fc), (1 - fr) * fc}, {fr * (1 - fc), fr * fc}};
        for (int dr = 0; dr < 2; ++dr)
            for (int dc = 0; dc < 2; ++dc) {
                const long rr = r0 + dr, cc = c0 + dc;
                if (rr < 0 || cc < 0 || rr >= static_cast<long>(electrons.rows()) ||
                    cc >= static_cast<long>(electrons.columns()))
                    continue;
                electrons(rr, cc) += charge / steps * share[dr][dc];
            }
    }
}

}  // namespace

DetectorMaps make_detector_maps(const Detector& detector, int rows, int columns, std::uint64_t seed) {
    DetectorMaps maps{Image(rows, columns), Image(rows, columns), Image(rows, columns), 0};
    Random column_random(stream_seed(seed, bias_columns));
    std::vector<double> pattern(columns);
    // One draw per column, made before the row loop, so every row shares the same column pattern.
    for (double& p : pattern) p = detector.bias_pattern * column_random.normal();
    int hot = 0;
#pragma omp parallel for schedule(static) reduction(+ : hot)
    for (int j = 0; j < rows; ++j) {
        Random dark_random(stream_seed(seed, dark_pixels, j));
        Random response_random(stream_seed(seed, response_pixels, j));
        // Runs from about -1 at the first row to +1 at the last, so the bias gradient spans about
        // 1 ADU and the row vignetting is full at the edges.
        const double v = (j - (rows - 1) / 2.0) / (rows / 2.0);
        for (int i = 0; i < columns; ++i) {
            // a slight gradient along the rows, as many read-out amplifiers show
            maps.bias(j, i) = detector.bias + pattern[i] + 0.5 * v;
            // An ordinary pixel gets 0.8 to 1.2 times dark_current. A hot pixel instead gets a
            // log-uniform current between hot_current_min and hot_current_max.
            double dark = detector.dark_current * (0.8 + 0.4 * dark_random.uniform());
            if (dark_random.uniform() < detector.hot_fraction) {
                dark = detector.hot_current_min *
                       std::exp(dark_random.uniform() *
                                std::log(detector.hot_current_max / detector.hot_current_min));
                ++hot;
            }
            maps.dark(j, i) = dark;
            const double u = (i - (columns - 1) / 2.0) / (columns / 2.0);
            // Quadratic fall-off. Example: at a corner (u = v = 1) the response is (1 - 0.12)(1 -
            // 0.06), about 0.83, with the default values.
            const double vignetting =
                (1.0 - detector.vignetting_columns * u * u) * (1.0 - detector.vignetting_rows * v * v);
            maps.response(j, i) = vignetting * (1.0 + detector.prnu * response_random.normal());
        }
    }
    maps.hot_pixels = hot;
    return maps;
}

Image expose(const Image& light, double exposure, const Detector& detector, const DetectorMaps& maps,
             std::uint64_t stream, bool noise) {
    const auto rows = static_cast<int>(light.rows());
    const auto columns = static_cast<int>(light.columns());
    Image electrons(rows, columns);
#pragma omp parallel for schedule(static)
    for (int j = 0; j < rows; ++j) {
        Random random(stream_seed(stream, pixel_noise, j));
        for (int i = 0; i < columns; ++i) {
            // The flat field acts on the light only; dark current is not vignetted.
            const double mean = light(j, i) * maps.response(j, i) + maps.dark(j, i) * exposure;
            electrons(j, i) = noise ? static_cast<double>(random.poisson(mean)) : mean;
        }
    }
    if (noise && exposure > 0.0) {
        Random random(stream_seed(stream, cosmics));
        // Mean hits = rate x megapixels x seconds. Example: 2048 x 512 pixels (1.05 MP), 300 s and
        // 0.03 give about 9.4 hits. Cosmic rays are added after the response, so they are never
        // flat-fielded.
        const auto hits = random.poisson(detector.cosmic_rate * rows * columns * 1e-6 * exposure);
        for (std::int64_t k = 0; k < hits; ++k) add_cosmic_ray(electrons, random);
    }
    Image adu(rows, columns);
#pragma omp parallel for schedule(static)
    for (int j = 0; j < rows; ++j) {
        Random random(stream_seed(stream, pixel_noise + 100, j));
        for (int i = 0; i < columns; ++i) {
            const double read = noise ? detector.read_noise * random.normal() : 0.0;
            // No rounding or clipping happens here; the result can exceed the 16-bit range.
            adu(j, i) = (electrons(j, i) + read) / detector.gain + maps.bias(j, i);
        }
    }
    return adu;
}

Image master_frame(const Image& signal, const Detector& detector, const DetectorMaps& maps, int frames,
                   std::uint64_t stream) {
    const auto rows = static_cast<int>(maps.bias.rows());
    const auto columns = static_cast<int>(maps.bias.columns());
    // A frame count of zero or below is treated as 1.
    const double scale = 1.0 / std::sqrt(static_cast<double>(std::max(frames, 1)));
    Image master(rows, columns);
#pragma omp parallel for schedule(static)
    for (int j = 0; j < rows; ++j) {
        Random random(stream_seed(stream, pixel_noise, j));
        for (int i = 0; i < columns; ++i) {
            const double mean = signal.empty() ? 0.0 : signal(j, i);
            // Photon plus read noise in electrons, divided by the root of the frame count.
            // Example: a bias from 25 frames with 6 e read noise gives sigma 1.2 e, about 0.92 ADU
            // at gain 1.3.
            const double sigma =
                std::sqrt(std::max(mean, 0.0) + detector.read_noise * detector.read_noise) * scale;
            const double electrons = mean + sigma * random.normal();
            master(j, i) =
                signal.empty() ? maps.bias(j, i) + electrons / detector.gain : electrons / detector.gain;
        }
    }
    return master;
}

}  // namespace korvane_sim
