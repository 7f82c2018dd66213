#include "toolkit/flat_shift.h"

#include <numeric>
#include <vector>

#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/interpolation.h"

namespace korvane_util {

Image& horizontal_shift_one(Image& image, double shift) {
    std::vector<double> columns(image.columns());
    std::iota(columns.begin(), columns.end(), 0.0);
    std::vector<double> sampled(columns.size());
    for (std::size_t x = 0; x < sampled.size(); ++x) sampled[x] = columns[x] - shift;
    for (std::size_t r = 0; r < image.rows(); ++r) {
        double* row = image.row(r);
        const std::vector<double> shifted =
            interp_linear(sampled, columns, std::span<const double>(row, columns.size()));
        std::copy(shifted.begin(), shifted.end(), row);
    }
    return image;
}

// The zone mean m of the detail factor m x flat / smooth, divided out again at the end, cancels;
// the factor is taken as flat / smooth directly, which keeps sigma 0 exact.
Image compute_shifted_flat_memory(const Image& flat, double shift, double sigma) {
    Image smooth = flat;
    gaussian_filter(smooth.data(), smooth.rows(), smooth.columns(), sigma);
    std::vector<double> detail(flat.size());
    for (std::size_t i = 0; i < detail.size(); ++i)
        detail[i] = smooth.values()[i] == 0.0 ? 1.0 : flat.values()[i] / smooth.values()[i];
    horizontal_shift_one(smooth, shift);
    for (std::size_t i = 0; i < detail.size(); ++i) smooth.values()[i] *= detail[i];
    return smooth;
}

}  // namespace korvane_util
