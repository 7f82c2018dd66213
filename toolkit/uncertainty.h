// Variance propagation for the uncertainty spectrum: the noise of every pixel of a preprocessed
// frame from the camera and the masters' frame counts, the noise of a raw profile extracted from
// it (band sum or optimal extraction, with the noise of the sky that was subtracted), and the
// noise of a profile after any linear operation on it (resampling, shifts, divisions, binning).
//
// Variances are in the squared units of the values they describe: ADU^2 for frames and band sums.
// Rows and columns from 0; trace rows truncated toward zero as the extractions do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "toolkit/detector_noise.h"
#include "toolkit/fits_header.h"
#include "toolkit/image.h"

namespace korvane_util {

// Variance of the median of n independent values of unit variance (the mean of the two middle
// values for an even n): measured values up to 15, pi / (2 (n + 0.5)) beyond for an odd n and
// pi / (2 (n + 1.4)) for an even one.
double median_variance(std::int64_t n);

// How much of one frame's variance each master that corrected a frame carries (the master's
// variance over one of its frames'); below 0 when the master was not used.
struct MasterShares {
    double offset = -1.0;
    double dark = -1.0;
    double flat = -1.0;
    bool dark_less_offset = false;  // the dark was made of darks less the offset master
};

// The share of a master of `count` frames as the observation file counts them: the median of a
// series of `count` (offsets, darks) or its mean (flats); a single master file (count 0) the mean
// of as many frames as its header's NCOMBINE says, and one frame's full noise when it says nothing;
// -1 for a negative count (no master).
double master_share(std::int64_t count, bool median, const FitsHeader& header);

// The masters that corrected a frame: their shares and the images the noise depends on.
struct Masters {
    MasterShares shares;
    Image flat;  // the master flat in ADU when it divided the frame, else empty
    // The master dark's signal in ADU when it is free of the offset, else empty: its electrons, and
    // k times as many in the frame, carry photon noise. Where it exceeds `hot_threshold` (0: never)
    // the frame's pixel was replaced by its neighbours' mean and carries no dark of its own.
    Image dark;
    double hot_threshold = 0.0;
};

// A frame's variance split in what is new in this frame (photon noise of target, sky and dark
// current, read noise, the truncation to whole ADU) and what the masters add: the masters are the
// same for every frame of a target, so their part adds coherently over a stack.
struct FrameVariance {
    Image independent;
    Image master;
};

// The variance of every pixel of `frame`, a frame corrected as image - offset - k x dark and then,
// when the masters' flat is not empty, divided by flat / mean(flat) (images of the frame's size).
// `dark_coefficient` is k, the frame's exposure over the dark's.
FrameVariance frame_variance(const Image& frame, const Masters& masters, const DetectorNoise& camera,
                             double dark_coefficient);

// Weights of a raw-profile extraction: the value of column x is the sum over rows
// first_row + j of weights(j, x) x pixel(first_row + j, x).
struct BandWeights {
    long first_row = 0;
    Image weights;  // band rows x columns
};

// The band sum of extract_spec: rows int(p - int(w/2)) .. int(p + int(w/2)) - 1, weight 1.
BandWeights box_weights(double trace_row, double bin_size, std::size_t columns);

// The weights of extract_spec_opt_horne on the sky-subtracted image, pixel values divided by 16
// and multiplied by `gain` as it does: P / V / sum(P^2 / V), times gain / 16. With `rejection`
// set, those of extract_spec_opt_iter_cosmic with that many sigma: the second estimate's, rows
// off the first estimate's model by rejection x sigma or more left out.
BandWeights optimal_weights(const Image& sky_subtracted, double trace_row, int half_height, double gain,
                            double read_noise, int half_window, const double* rejection = nullptr);

// The sky the extraction saw subtracted: none, or the median sky of subsky_quick over the zones
// [y1, y2, y3, y4] around the trace row.
struct SkyNoise {
    bool median = false;
    std::vector<double> zones;
};

// The variance of each column of the extraction: sum of weights^2 x variance, plus the noise of
// the subtracted sky, the same in every row of a column and so weighted by (sum of weights)^2.
// The median of n rows is taken with the variance of median_variance(n) at the rows' mean.
std::vector<double> extraction_variance(const BandWeights& band, const Image& variance, const SkyNoise& sky,
                                        double trace_row);

// A linear (or affine) operation on a profile: values in, values out.
using ProfileMap = std::function<std::vector<double>(const std::vector<double>&)>;

// The variance of map(x) for samples x of independent noise with `variance`: sum over inputs of
// (d output / d input)^2 x variance. The derivatives come from the map itself, applied to combs of
// one input in every `reach` samples, which must exceed the number of consecutive inputs that any
// output depends on (2 for a linear interpolation, f for a binning by f).
std::vector<double> mapped_variance(const ProfileMap& map, std::span<const double> variance,
                                    std::size_t reach);

}  // namespace korvane_util
