// The validated processing parameters of a run.
//
// read_run_parameters reads every processing key of the configuration once, before the observation
// file is opened, checks its type, fills in defaults, derives the flags the later steps need and
// cross-checks the values; the first failing check stops the run with status 1. The result stays
// fixed for the whole batch (only the automatic bin height and sky zones are settled by the first
// target). Later steps read these fields, never the raw configuration.
//
// Pixels are as written in the configuration; wavelengths in angstroms; angles in degrees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/detector_noise.h"

namespace korvane {

struct RunContext;

// Two values as written, e.g. a band [λ1, λ2]; of a longer list only the first two are kept.
using ValuePair = std::pair<double, double>;

// The optimal extractions' fixed settings, shared by the extraction and its noise model: the
// spatial profile from the mean over 2 x 15 + 1 columns, the cosmic rejection at 5 sigma.
inline constexpr int kOptimalProfileHalfWindow = 15;
inline constexpr double kCosmicRejectionSigma = 5.0;

struct RunParameters {
    // --- Source and trace geometry
    std::int64_t wide_source = 0;     // 1 = extended source; other values are neither 0 nor 1
    std::vector<double> sky{0.0};     // SkyZones [y1, y2, y3, y4] rows; one element = automatic
    std::int64_t bin_size = -1;       // rows, height of the extraction band; -1 = automatic
    std::optional<ValuePair> xlimit;  // columns [x1, x2], x1 < x2; read with wide_source 0 and
                                      // modes other than -2 and -4, absent otherwise
    bool trace_row_computed = true;   // posy absent or negative
    std::int64_t trace_row = 0;       // fixed trace row (posy >= 0); 0 when computed
    std::optional<std::int64_t> trace_search_centre;  // |posy| for a negative posy: search around it
    std::optional<ValuePair> posy_exclude;            // rows [Y1, Y2], Y1 < Y2: trace search band
    bool tilt_computed = true;                        // tilt absent (and wide_source not 1)
    double tilt_angle = 0.0;                          // degrees, the fixed tilt when not computed
    bool slant_computed = true;  // slant absent (and neither wide_source 1 nor mode 1, -1,
                                 // -5, -6, -7)
    double slant_angle = 0.0;    // degrees, the fixed slant when not computed
    double smile_radius = 0.0;   // pixels, curvature radius of the lines; 0 = no correction

    // --- 2D processing and extraction
    std::int64_t kernel_size = 0;   // median size, odd or 0; negative = optimal median of |k|
    double sigma_gauss = 0.0;       // Gaussian smoothing of the 2D images; 0 = none (mode -6:
                                    // below 0 smooths the reference by -sigma samples instead)
    std::int64_t extract_mode = 0;  // 0 column sum, 1 Horne optimal, 2 optimal + cosmic rejection
    double detector_gain = 1.0;     // electrons per ADU, for the optimal extractions
    double readout_noise = 5.0;     // electrons, for the optimal extractions
    std::int64_t sky_mode = 0;      // 0 median sky per column, 1 polynomial sky fit
    std::int64_t sky_remove = 1;    // 1 subtract the sky; always 0 with wide_source 1
    std::int64_t flat_mode = 0;     // 0 flat on images, 1 flat profile on the result, else none
    std::int64_t hot_pixels = 0;    // ADU, hot-pixel threshold applied with the dark; 0 = off
    std::int64_t hot_pixels2 = 0;   // ADU, hot-pixel threshold on each raw image; 0 = off
    std::int64_t cosmic_th = 25;    // validated only
    std::int64_t check_mode = 0;    // 1 writes the check files and extra console lines

    // --- Lines and dispersion
    std::optional<ValuePair> auto_calib;  // Å [w1, w2]: automatic neon-line search between them
    double auto_calib_th = 0.0;           // ADU, line detection threshold; 0 = chosen by the search
    std::vector<double> wavelength;       // Å, calibration line wavelengths; empty when not read
    std::vector<double> line_pos;         // pixels, approximate column of each line, shift_posx added
    bool has_line_pos = false;            // the line positions count as present
    std::optional<double> shift_posx;     // pixels, already added to line_pos
    std::int64_t search_wide = 40;        // pixels, line search window around a given position
    std::vector<double> calib_coef;       // DispersionPolynomial, highest degree first (modes 1, 2,
                                          // 4, 5, 6); empty otherwise
    std::int64_t polynomial_degree = 0;   // poly_order, or calib_coef terms - 1 in modes 1, 2, 4, 5, 6;
                                          // 2 when poly_order is absent in modes -6 and -7
    double sampling_factor = 2.0;         // calibrated grid points per pixel column
    std::optional<double> power_res;      // resolving power written instead of the measured one;
                                          // 0 when absent in modes 1 and 6, else absent = measured

    // --- Calibration-only modes and the instrumental response
    double sigma_resp = 6.0;                // smoothing of the computed instrumental response
    std::optional<ValuePair> compute_wave;  // Å, range of the automatic solution of mode -6
    std::vector<ValuePair> exclude_zones{   // Å, bands left out of the response fit, each ordered
                                         {5860.0, 5975.0},
                                         {6520.0, 6620.0},
                                         {6840.0, 7040.0},
                                         {7140.0, 7370.0},
                                         {7570.0, 7710.0}};
    std::optional<std::string> calib_file;        // reference spectrum name in the program's _calib
    std::optional<std::string> ref_profile_name;  // reference profile: switches to response building
    std::int64_t response_blur = 0;  // Savitzky-Golay window, odd (an even value is raised by 1);
                                     // set when ref_profile_name is given, 0 otherwise
    std::int64_t calib_refine = 0;   // 1: modes -6 and -7 refine the solution of their reference
                                     // method (a key of our own); 0 or 1

    // --- Uncertainty spectrum (keys of our own)
    std::int64_t error_spectrum = 0;  // 1 writes <profile name>_err beside every final profile
    // The camera of the uncertainty model (detector_gain e-/ADU, readout_noise e-), read with
    // error_spectrum 1; the defaults are the optimal extractions' fixed values.
    korvane_util::DetectorNoise camera{1.0, 5.0};

    // --- Profile finishing
    std::string instrumental_response;          // response profile name in the working directory; "" = none
    std::optional<double> spectral_shift_wave;  // Å, imposed shift of the final profile
    std::optional<double> spectral_shift_vel;   // km/s, imposed Doppler shift of the final profile
    std::optional<double> planck;               // kelvin: multiply by the Planck curve; negative divides by
                                                // the curve of |T|; never 0
    std::optional<std::vector<double>> clean_wave;  // Å, centres of the features to interpolate over
    std::optional<std::vector<double>> clean_wide;  // Å, width for each clean_wave entry (same count)
    std::optional<double> clean_neon;               // Å, width for removing the lateral neon lines
    std::optional<std::int64_t> bin_factor;         // profile points averaged into one, a whole number >= 1
    std::optional<double> expand;                   // rows of the expanded 2D picture of the profile
    std::optional<ValuePair> norm_wave;  // Å [λ1, λ2], λ1 < λ2: normalisation band; modes -6 and -7
                                         // default [6620, 6640]
    std::optional<ValuePair> crop_wave;  // Å [λ1, λ2], λ1 < λ2: wavelength range kept
    std::optional<ValuePair> snr;        // Å [λ1, λ2]: band of the signal-to-noise estimate
    std::int64_t seq_mode = 0;           // 1 or 2 writes the individual profiles of a sequence
    std::int64_t ratio = 0;              // 1 asks for the ratio of the first two targets
    std::string batch_name = "object";   // observation file name in the working directory, no extension

    // --- Site, atmosphere and radial velocity
    std::optional<double> longitude;  // degrees east
    std::optional<double> latitude;   // degrees
    std::optional<double> altitude;   // metres (0 where needed when absent)
    std::optional<std::string> site;
    std::optional<std::string> inst;  // instrument
    std::optional<std::string> observer;
    std::optional<double> corr_atmo;          // aerosol optical depth: continuum atmospheric correction on
    std::optional<ValuePair> corr_atmo2;      // [AOD, elevation in degrees]
    std::optional<double> atmo_blur;          // Gaussian smoothing of the molecular transmission profile
    bool simbad_query = false;                // simbad 1: coordinates may be asked from SIMBAD
    std::optional<std::string> near_star;     // object whose coordinates replace the target's in SIMBAD
    bool radial_velocity_correction = false;  // corr_topo or corr_bary given
    double radial_velocity = 0.0;             // km/s, corr_bary when given, else corr_topo
};

// Reads, checks and cross-checks the processing keys of context.configuration for the internal
// mode context.calibration_mode. Mode -4 is computed and ends the run from here. Any failure prints
// its message and "End." and stops with status 1; nothing is written to disk.
RunParameters read_run_parameters(const RunContext& context);

}  // namespace korvane
