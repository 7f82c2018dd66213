// Each image is made row by row from the top. The smoothed rows come from GaussianRows, which
// reads every source row before the row of the same number is written back; they are kept in a
// ring holding the rows the tilt reads around the current one (column i at row y + d_i); the
// tilted row then moves along itself by the slant and by the smile, and is stored. Every value
// is computed by the same operations in the same order as the step-by-step corrections.
#include "toolkit/straightening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/geometry_corrections.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/interpolation.h"

namespace korvane_util {

namespace {

double truncated(double value) { return static_cast<double>(static_cast<std::int64_t>(value)); }

// The steps' shifts for images of one size.
struct Shifts {
    std::vector<double> tilt, slant, smile;  // empty for a step not made
    std::ptrdiff_t below = 0, above = 0;     // the tilt reads rows y - below .. y + above
};

Shifts shifts_for(std::size_t rows, std::size_t columns, const Straightening& steps) {
    Shifts shifts;
    if (steps.tilt != 0.0) {
        shifts.tilt = tilt_shifts(columns, steps.tilt);
        const auto [low, high] = std::minmax_element(shifts.tilt.begin(), shifts.tilt.end());
        shifts.below = -static_cast<std::ptrdiff_t>(std::floor(std::min(*low, 0.0)));
        shifts.above = static_cast<std::ptrdiff_t>(std::ceil(std::max(*high, 0.0))) + 1;
    }
    if (steps.slant != 0.0) shifts.slant = slant_shifts(rows, steps.slant, steps.slant_row);
    if (steps.smile_radius != 0.0) shifts.smile = smile_shifts(rows, steps.smile_row, steps.smile_radius);
    return shifts;
}

// One image's sweep, with its buffers.
class ImageSweep {
public:
    ImageSweep(std::int64_t* plane, std::size_t rows, std::size_t columns, const Straightening& steps,
               const Shifts& shifts)
        : plane_(plane),
          rows_(rows),
          columns_(columns),
          shifts_(shifts),
          ring_rows_(static_cast<std::size_t>(shifts.below + shifts.above) + 1),
          ring_(ring_rows_ * columns),
          around_(ring_rows_ + 1),
          row_(columns),
          line_(columns) {
        if (steps.sigma > 0.0) {
            const std::vector<double> kernel = gaussian_kernel(steps.sigma);
            if (kernel.size() > 1)
                smoothed_.emplace(rows, columns, kernel,
                                  [this](std::size_t r, double* out) { load(r, out); });
        }
    }

    void run() {
        for (std::size_t y = 0; y < rows_; ++y) {
            produce_through(std::min(rows_ - 1, y + static_cast<std::size_t>(shifts_.above)));
            tilted(y);
            if (!shifts_.slant.empty()) shift_along(shifts_.slant[y]);
            if (!shifts_.smile.empty()) shift_along(shifts_.smile[y]);
            std::int64_t* out = plane_ + y * columns_;
            for (std::size_t x = 0; x < columns_; ++x) out[x] = static_cast<std::int64_t>(row_[x]);
        }
    }

private:
    void load(std::size_t r, double* out) const {
        const std::int64_t* source = plane_ + r * columns_;
        for (std::size_t c = 0; c < columns_; ++c) out[c] = static_cast<double>(source[c]);
    }

    double* ring_row(std::size_t r) { return ring_.data() + (r % ring_rows_) * columns_; }

    // Smoothed rows up to `last` into the ring.
    void produce_through(std::size_t last) {
        for (; produced_ <= last; ++produced_) {
            double* slot = ring_row(produced_);
            if (!smoothed_) {
                load(produced_, slot);
                continue;
            }
            const std::int64_t* smooth = smoothed_->next();
            for (std::size_t c = 0; c < columns_; ++c) slot[c] = static_cast<double>(smooth[c]);
        }
    }

    // Row y after the tilt into row_: column i read at row y + d_i, as interp_linear_at reads it.
    // The ring rows around y are looked up once per row, not once per pixel.
    void tilted(std::size_t y) {
        if (shifts_.tilt.empty()) {
            std::copy_n(ring_row(y), columns_, row_.begin());
            return;
        }
        const auto first = static_cast<std::ptrdiff_t>(y) - shifts_.below;
        for (std::size_t d = 0; d < around_.size(); ++d) {
            const std::ptrdiff_t r = first + static_cast<std::ptrdiff_t>(d);
            around_[d] = r >= 0 && r < static_cast<std::ptrdiff_t>(rows_)
                             ? ring_row(static_cast<std::size_t>(r))
                             : nullptr;
        }
        const double last = static_cast<double>(rows_ - 1);
        for (std::size_t i = 0; i < columns_; ++i) {
            const double position = static_cast<double>(y) + shifts_.tilt[i];
            double value = 0.0;
            if (position >= 0.0 && position <= last) {
                const auto j = static_cast<std::ptrdiff_t>(position);
                const double* const* rows = around_.data() + (j - first);
                const double a = rows[0][i];
                value = j + 1 >= static_cast<std::ptrdiff_t>(rows_)
                            ? a
                            : (rows[1][i] - a) * (position - static_cast<double>(j)) + a;
            }
            row_[i] = truncated(value);
        }
    }

    // row_ moved along itself: the new value at column x is its value at x + shift, as
    // interp_linear_at reads it. The columns whose position lies strictly inside the row, most of
    // them, take the interpolation without its bound tests, in signed integers (a position there is
    // never negative, and the conversions of unsigned ones cost tests of their own).
    void shift_along(double shift) {
        std::copy(row_.begin(), row_.end(), line_.begin());
        const double* line = line_.data();
        const double last = static_cast<double>(columns_ - 1);
        std::size_t x = 0;
        for (; x < columns_ && !(static_cast<double>(x) + shift >= 0.0); ++x) row_[x] = 0.0;
        for (; x < columns_; ++x) {
            const double position = static_cast<double>(static_cast<std::int64_t>(x)) + shift;
            if (!(position < last)) break;
            const auto j = static_cast<std::int64_t>(position);
            const double a = line[j];
            row_[x] = truncated((line[j + 1] - a) * (position - static_cast<double>(j)) + a);
        }
        for (; x < columns_; ++x)
            row_[x] = truncated(interp_linear_at(line, columns_, 1, static_cast<double>(x) + shift));
    }

    std::int64_t* plane_;
    std::size_t rows_, columns_;
    const Shifts& shifts_;
    std::size_t ring_rows_;
    std::vector<double> ring_;
    std::vector<const double*> around_;  // ring rows y - below .. y + above + 1, null outside the image
    std::vector<double> row_, line_;
    std::optional<GaussianRows<std::int64_t>> smoothed_;
    std::size_t produced_ = 0;
};

}  // namespace

ImageStack& straighten(ImageStack& stack, const Straightening& steps) {
    const bool none =
        !(steps.sigma > 0.0) && steps.tilt == 0.0 && steps.slant == 0.0 && steps.smile_radius == 0.0;
    if (none || stack.rows() == 0 || stack.columns() == 0) return stack;
    const Shifts shifts = shifts_for(stack.rows(), stack.columns(), steps);
    const auto count = static_cast<std::ptrdiff_t>(stack.count());
#pragma omp parallel for schedule(dynamic)
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        ImageSweep sweep(stack.image(static_cast<std::size_t>(k)), stack.rows(), stack.columns(), steps,
                         shifts);
        sweep.run();
    }
    return stack;
}

}  // namespace korvane_util
