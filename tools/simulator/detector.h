// The camera: bias with a column pattern and read noise, dark current with hot pixels, the flat
// field (pixel-to-pixel response and vignetting), gain, photon noise and cosmic-ray hits. Values
// leave it in ADU; the FITS writer rounds them and clips them to 0..65535 as a 16-bit camera does.
#pragma once

#include <cstdint>

#include "toolkit/image.h"

namespace korvane_sim {

struct Detector {
    double gain = 1.3;             // electrons per ADU
    double read_noise = 6.0;       // electrons rms
    double bias = 320.0;           // ADU
    double bias_pattern = 0.8;     // ADU rms of the fixed column pattern
    double dark_current = 0.02;    // electrons per second per pixel
    double hot_fraction = 3e-4;    // fraction of hot pixels
    double hot_current_min = 5.0;  // electrons per second
    double hot_current_max = 400.0;
    double prnu = 0.01;                // rms of the pixel-to-pixel response
    double vignetting_columns = 0.12;  // response lost at the left and right edges
    double vignetting_rows = 0.06;     // response lost at the top and bottom edges
    double cosmic_rate = 0.03;         // hits per megapixel per second of exposure
};

// The fixed patterns of one camera, drawn once per night.
struct DetectorMaps {
    korvane_util::Image bias;      // ADU
    korvane_util::Image dark;      // electrons per second
    korvane_util::Image response;  // flat field, mean about 1
    int hot_pixels = 0;
};

DetectorMaps make_detector_maps(const Detector& detector, int rows, int columns, std::uint64_t seed);

// A raw frame in ADU from the light that reached the detector (electrons before the flat field)
// over `exposure` seconds. With `noise` false it is the expected frame: no photon or read noise,
// no cosmic rays. `stream` names the frame's random numbers.
korvane_util::Image expose(const korvane_util::Image& light, double exposure, const Detector& detector,
                           const DetectorMaps& maps, std::uint64_t stream, bool noise = true);

// A processed master, as a reduction program would write it from `frames` raw frames: the mean
// of bias-and-dark-free frames when `signal` is the flat or dark signal (electrons), the bias
// itself when it is empty. Noise reduced by the square root of `frames`.
korvane_util::Image master_frame(const korvane_util::Image& signal, const Detector& detector,
                                 const DetectorMaps& maps, int frames, std::uint64_t stream);

}  // namespace korvane_sim
