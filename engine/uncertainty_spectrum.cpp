/*
 * Propagates the noise of each pixel of a target's images to variance spectra on the calibrated
 * wavelength grid, then writes the one-sigma file. pixel_variances runs first, on the preprocessed
 * stack. store_raw_variance turns those pixel variances into raw-profile variances, using the same
 * extraction weights the run used. stacked_variance or individual_variances then resample them
 * with the polynomial and shift recorded for each image. Every stage keeps two parts apart, the
 * image's own noise and the noise of the masters: the own parts add as independent, while the
 * masters' parts are common to all images and add coherently.
 */
#include "engine/uncertainty_spectrum.h"

#include <algorithm>
#include <cmath>

#include "engine/check_files.h"
#include "engine/output_files.h"
#include "engine/parameters.h"
#include "engine/profile_corrections.h"
#include "engine/run_context.h"
#include "engine/telluric_self_check.h"
#include "toolkit/dispersion.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_files.h"

namespace korvane {

using korvane_util::FitsHeader;
using korvane_util::FrameVariance;
using korvane_util::Image;

namespace {

// An output of the resampling depends on at most three consecutive columns: two for the linear
// interpolation onto the grid, one more when the grid is then shifted.
constexpr std::size_t kResamplingReach = 4;

// A present EXPOSURE key wins even when it cannot be read as a number, which gives 0. EXPTIME is
// read only when EXPOSURE is absent, and a missing value there also gives 0.
double exposure_of(const FitsHeader& header) {
    if (header.has("EXPOSURE")) return header.get_real("EXPOSURE").value_or(0.0);
    return header.get_real("EXPTIME").value_or(0.0);
}

// The share of one frame's noise that each master of the target carries; the flat only when it
// divided the images.
korvane_util::MasterShares master_shares(const TargetContext& t) {
    const ObservationEntry& entry = t.target.entry;
    // When the entry's count is 0 the master is a single file, so its header is loaded for
    // master_share to read the frame count from; otherwise an empty header goes with the count.
    // Offset and dark are passed as median combinations, the flat is not.
    const auto share = [&](std::int64_t count, bool median, const std::string& name) {
        // Only a single master file's header tells how many frames it holds.
        const std::string file = t.context.working_path + name + t.context.extension;
        return korvane_util::master_share(count, median,
                                          count == 0 ? korvane_util::load_fits_header(file) : FitsHeader{});
    };
    korvane_util::MasterShares shares;
    if (t.target.offset_used) shares.offset = share(entry.offset_count, true, "_offset");
    if (t.target.dark_used) {
        shares.dark = share(entry.dark_count, true, "_dark");
        // The dark is marked as having had the offset taken out only when it was built from frames
        // and an offset share exists. Shares are tested against 0 throughout to tell whether a
        // master took part.
        shares.dark_less_offset = entry.dark_count > 0 && shares.offset >= 0.0;
    }
    if (t.target.flat_used && t.parameters.flat_mode == 0)
        shares.flat = share(entry.flat_count, false, "_flat");
    return shares;
}

// The masters as preprocessing wrote them: the flat when it divided the images, the dark's signal
// when the offset was taken out of it (without an offset its signal cannot be told from the
// offset's).
korvane_util::Masters masters_of(const TargetContext& t) {
    korvane_util::Masters masters;
    masters.shares = master_shares(t);
    const auto load = [&](const char* name) {
        return korvane_util::load_fits_image(t.context.working_path + name, t.context.extension).first;
    };
    // Each master image is loaded only when its share shows it took part. The dark also needs an
    // offset share, and the hot-pixel threshold goes with the dark.
    if (masters.shares.flat >= 0.0) masters.flat = load("_flat");
    if (masters.shares.dark >= 0.0 && masters.shares.offset >= 0.0) {
        masters.dark = load("_dark");
        masters.hot_threshold = static_cast<double>(t.parameters.hot_pixels);
    }
    return masters;
}

}  // namespace

std::vector<FrameVariance> pixel_variances(const TargetContext& t, const korvane_util::ImageStack& stack) {
    const korvane_util::Masters masters = masters_of(t);
    // The dark coefficient is scaled by each image's exposure over the first image's. With a
    // coefficient of 0.5 and a first exposure of 60 s, a 120 s image gets 1.0. When the first
    // exposure reads 0, every image uses the coefficient unscaled.
    const double first_exposure = exposure_of(stack.header(0));
    std::vector<FrameVariance> out;
    for (std::size_t k = 0; k < stack.count(); ++k) {
        // The dark was scaled by each image's exposure over the dark's; the first image's ratio is known.
        const double k_dark = first_exposure > 0.0
                                  ? t.target.dark_coefficient * exposure_of(stack.header(k)) / first_exposure
                                  : t.target.dark_coefficient;
        // out[k] belongs to image k of the stack; store_raw_variance pairs pixels[k] with image k
        // of the sky-subtracted stack.
        out.push_back(korvane_util::frame_variance(korvane_util::image_as_doubles(stack, k), masters,
                                                   t.parameters.camera, k_dark));
    }
    return out;
}

void store_raw_variance(const TargetContext& t, const std::vector<FrameVariance>& pixels,
                        const korvane_util::ImageStack& sky_subtracted, std::span<const double> rows,
                        ReducedTarget& reduced) {
    const RunParameters& p = t.parameters;
    const std::size_t columns = sky_subtracted.columns();
    // The sky term enters the extraction variance only when sky_remove is 1, and it uses the
    // batch's sky zones.
    const korvane_util::SkyNoise sky{p.sky_remove == 1, t.state.sky_zones};
    reduced.raw_variance = Image(pixels.size(), columns);
    reduced.raw_master_variance = Image(pixels.size(), columns);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        korvane_util::BandWeights band;
        // extract_mode 0 uses a box of bin() rows around rows[k]. Other modes derive optimal
        // weights from the sky-subtracted image with half the bin, with cosmic rejection only in
        // mode 2. Both variance parts use the same weights, so they match the profile that was
        // extracted.
        if (p.extract_mode == 0)
            band = korvane_util::box_weights(rows[k], static_cast<double>(t.bin()), columns);
        else
            band = korvane_util::optimal_weights(korvane_util::image_as_doubles(sky_subtracted, k), rows[k],
                                                 t.bin() / 2, p.detector_gain, p.readout_noise,
                                                 kOptimalProfileHalfWindow,
                                                 p.extract_mode == 2 ? &kCosmicRejectionSigma : nullptr);
        const std::vector<double> own =
            korvane_util::extraction_variance(band, pixels[k].independent, sky, rows[k]);
        const std::vector<double> masters =
            korvane_util::extraction_variance(band, pixels[k].master, sky, rows[k]);
        std::copy(own.begin(), own.end(), reduced.raw_variance.row(k));
        std::copy(masters.begin(), masters.end(), reduced.raw_master_variance.row(k));
    }
}

namespace {

// Image k's profile on the calibrated grid: the variance of its own noise and of its masters'.
struct GridVariance {
    std::vector<double> own, masters;
};

GridVariance image_variance(const ReducedTarget& reduced, const CalibratedTarget& calibrated, std::size_t k) {
    const std::vector<double>& grid = calibrated.grid;
    const FitsHeader grid_header = grid_profile_header(grid);
    const Resampling& r = calibrated.resampling[k];
    // The closure repeats the profile's own resampling: the polynomial onto the grid, then the
    // shift when it is non-zero. mapped_variance applies it knowing that one output sample depends
    // on at most kResamplingReach raw columns.
    const korvane_util::ProfileMap resample = [&](const std::vector<double>& raw) {
        std::vector<double> out = korvane_util::calib_spec_one2(raw, r.polynomial, grid);
        if (r.shift != 0.0) out = korvane_util::shift_spec_one(out, grid_header, r.shift, 0);
        return out;
    };
    return {korvane_util::mapped_variance(resample, korvane_util::row_of(reduced.raw_variance, k),
                                          kResamplingReach),
            korvane_util::mapped_variance(resample, korvane_util::row_of(reduced.raw_master_variance, k),
                                          kResamplingReach)};
}

std::size_t image_count(const ReducedTarget& reduced, const CalibratedTarget& calibrated) {
    // Only images present both in the resampling list and in the stored variance rows are used.
    return std::min<std::size_t>(calibrated.resampling.size(), reduced.raw_variance.rows());
}

}  // namespace

std::vector<double> stacked_variance(const ReducedTarget& reduced, const CalibratedTarget& calibrated) {
    const std::size_t n = calibrated.grid.size();
    std::vector<double> own(n, 0.0), masters(n, 0.0);
    for (std::size_t k = 0; k < image_count(reduced, calibrated); ++k) {
        const GridVariance image = image_variance(reduced, calibrated, k);
        for (std::size_t i = 0; i < n; ++i) {
            own[i] += image.own[i];
            // Own variances add as independent. The masters are the same in every image, so their
            // standard deviations are summed before squaring: two images each with a master
            // variance of 4 give (2 + 2)^2 = 16, not 8.
            masters[i] += std::sqrt(image.masters[i]);
        }
    }
    for (std::size_t i = 0; i < n; ++i) own[i] += masters[i] * masters[i];
    return own;
}

std::vector<std::vector<double>> individual_variances(const ReducedTarget& reduced,
                                                      const CalibratedTarget& calibrated) {
    std::vector<std::vector<double>> out;
    for (std::size_t k = 0; k < image_count(reduced, calibrated); ++k) {
        GridVariance image = image_variance(reduced, calibrated, k);
        // For a single image the master part is simply added to its own variance.
        for (std::size_t i = 0; i < image.own.size(); ++i) image.own[i] += image.masters[i];
        out.push_back(std::move(image.own));
    }
    return out;
}

void write_error_spectrum(const std::string& file, const Spectrum& variance, const FitsHeader& profile_header,
                          const TargetContext& t, const std::optional<TelluricShift>& telluric) {
    std::vector<double> sigma(variance.values.size());
    // Negative variances are clamped to 0 before the square root, so a sample gets sigma 0 rather
    // than NaN.
    for (std::size_t i = 0; i < sigma.size(); ++i) sigma[i] = std::sqrt(std::max(variance.values[i], 0.0));
    FitsHeader header = profile_header;
    header.set("ERRDATA", std::string("UNCERTAINTY"), "one-sigma uncertainty of each sample of the profile");
    header.set("ERRGAIN", t.parameters.camera.gain, "camera gain of the noise model, e-/ADU");
    header.set("ERRRON", t.parameters.camera.read_out_noise, "read-out noise of the noise model, e-");
    header.set("ERRSAMP", t.parameters.sampling_factor, "calibrated samples per detector column");
    // How the masters were counted: a single master file without NCOMBINE counts as one frame.
    const korvane_util::MasterShares shares = master_shares(t);
    const auto share = [&](const char* key, double value, const char* master) {
        if (value >= 0.0) header.set(key, value, std::string(master) + " master's variance over one frame's");
    };
    share("ERRSOFF", shares.offset, "offset");
    share("ERRSDRK", shares.dark, "dark");
    share("ERRSFLT", shares.flat, "flat");
    header.append(
        {"COMMENT", {}, "Photon, read-out, sky and master noise, propagated sample by sample.", {}});
    header.append(
        {"COMMENT", {}, "Resampled by linear interpolation: neighbouring samples share noise,", {}});
    header.append({"COMMENT", {}, "so a sum of samples is noisier than their quadrature sum says.", {}});
    // The telluric keys are written only when the check measured at least one line. No result, or
    // a result with 0 lines, leaves them out.
    if (telluric && telluric->lines > 0) {
        header.set("TELLSHFT", telluric->shift, "telluric lines minus laboratory wavelengths, A");
        header.set("TELLNLIN", static_cast<std::int64_t>(telluric->lines), "telluric lines measured");
    }
    save_profile_file(file, sigma, header);
}

}  // namespace korvane
