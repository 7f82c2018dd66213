#include <algorithm>
#include <cmath>

#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/file_commands.h"
#include "toolkit/fits_files.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/filters.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/savgol.h"

namespace korvane_util {

namespace {

constexpr double kSmallestDivisor = 5e-05;
constexpr int kBlurOrder = 3;

constexpr int kShiftAngstroms = 0, kShiftVelocity = 1;

struct LoadedProfile {
    std::vector<double> values;
    FitsHeader header;
};

LoadedProfile load(const std::string& file) {
    auto [values, header] = load_spec_fits(file);
    return {std::move(values), std::move(header)};
}

}  // namespace

std::string profile_file_or_fit(const std::string& path, const std::string& name,
                                const std::string& extension) {
    const std::string file = path + name + extension;
    return file_exist_flag(file) ? file : path + name + ".fit";
}

void pro_shift_wave(const std::string& path, const std::string& in, double shift, const std::string& out,
                    const std::string& extension) {
    const LoadedProfile p = load(path + in + extension);
    save_spec_fits(path + out + extension, shift_spec_one(p.values, p.header, shift, kShiftAngstroms),
                   p.header);
}

void pro_shift_vel(const std::string& path, const std::string& in, double shift, const std::string& out,
                   const std::string& extension) {
    const LoadedProfile p = load(path + in + extension);
    save_spec_fits(path + out + extension, shift_spec_one(p.values, p.header, shift, kShiftVelocity),
                   p.header);
}

void pro_gauss(const std::string& path, const std::string& in, double sigma, const std::string& out,
               const std::string& extension) {
    LoadedProfile p = load(profile_file_or_fit(path, in, extension));
    if (sigma > 0.0) p.values = gaussian_filter1d(p.values, sigma);
    save_spec_fits(path + out + extension, p.values, p.header);
}

void pro_sample(const std::string& path, const std::string& in, double step, const std::string& out,
                const std::string& extension) {
    LoadedProfile p = load(profile_file_or_fit(path, in, extension));
    const std::vector<double> axis = resampling_wavelength_axis(p.header, p.values.size());
    const auto [low, high] = std::minmax_element(axis.begin(), axis.end());
    if (!(step > 0.0)) stop(1, "ERROR: Resampling step " + float_text(step) + " is not positive.");
    const std::size_t count = static_cast<std::size_t>(std::max(0.0, std::ceil((*high - *low) / step)));
    std::vector<double> grid(count);
    for (std::size_t k = 0; k < count; ++k) grid[k] = *low + step * static_cast<double>(k);
    print_line(float_text(*low));
    print_line(float_text(*high));
    print_line(float_text(p.header.get_real("CDELT1").value_or(1.0)));
    print_line(float_text(step));
    print_line(std::to_string(axis.size()));
    print_line(std::to_string(p.values.size()));
    print_line(std::to_string(count));
    if (count == 0) stop(1, "ERROR: Profile " + in + " has no wavelength range to resample.");
    FitsHeader header = p.header;
    header.set("CRVAL1", grid.front());
    header.set("CDELT1", step);
    header.set("CRPIX1", 1.0);
    header.set("NAXIS1", static_cast<std::int64_t>(count));
    save_spec_fits(path + out + extension, interp_linear(grid, axis, p.values), header);
}

void pro_div2(const std::string& path, const std::string& in1, double count1, const std::string& in2,
              double count2, const std::string& out, const std::string& extension) {
    LoadedProfile a = load(path + in1 + extension);
    const LoadedProfile b = load(path + in2 + extension);
    if (a.values.size() != b.values.size())
        stop(1, "ERROR: Profiles " + in1 + " and " + in2 + " differ in size (" +
                    std::to_string(a.values.size()) + " and " + std::to_string(b.values.size()) +
                    " samples).");
    for (std::size_t i = 0; i < a.values.size(); ++i)
        a.values[i] =
            std::abs(b.values[i]) > kSmallestDivisor ? (a.values[i] / count1) / (b.values[i] / count2) : 1.0;
    save_spec_fits(path + out + extension, a.values, a.header);
}

void pro_blur(const std::string& path, const std::string& in, int window, const std::string& out,
              const std::string& extension) {
    LoadedProfile p = load(path + in + extension);
    const long size = p.header.get_int("NAXIS1").value_or(static_cast<long>(p.values.size()));
    if (window > size - 1)
        stop(1,
             "ERROR: Coefficient parameter too large (maximal value is: " + std::to_string(size - 1) + ").");
    if (window <= kBlurOrder) stop(1, "ERROR: Coefficient parameter too small (minimal value is: 4).");
    const std::size_t length = static_cast<std::size_t>(window % 2 == 0 ? window + 1 : window);
    save_spec_fits(path + out + extension, savgol_filter(p.values, length, kBlurOrder), p.header);
}

void pro_offset(const std::string& path, const std::string& in, double offset, const std::string& out,
                const std::string& extension) {
    LoadedProfile p = load(path + in + extension);
    for (double& v : p.values) v += offset;
    save_spec_fits(path + out + extension, p.values, p.header);
}

}  // namespace korvane_util
