// Measurement of the reference telluric lines (check_atm) and the end-to-end trend removal.
//
// Each line is fitted twice by a Gaussian on a depth profile whose straight baseline (through
// the window's two first and two last samples) is removed: a first fit on a window of about
// 2.5 A gives the width, a second fit on a window of 1.5 FWHM each side gives the centre. The
// fits are Levenberg-Marquardt with the analytic Jacobian (cminpack's lmder).
#include "toolkit/telluric_lines.h"

#include <cminpack.h>

#include <cmath>
#include <string>

#include "toolkit/console.h"
#include "toolkit/number_text.h"
#include "toolkit/numeric/edge_baseline.h"
#include "toolkit/profile_operations.h"
#include "toolkit/telluric.h"

namespace korvane_util {

namespace {

constexpr int kMaxEvaluations = 100;
constexpr double kParameterTolerance = 1e-7;
constexpr double kSumTolerance = 1.49012e-08;
constexpr double kSigmaToFwhm = 2.355;
constexpr double kNarrowestFwhm = 0.01;

struct Gaussian {
    double a, m, s;
};

struct Samples {
    std::span<const double> x, y;
};

// Residuals model - y of a x exp(-((x - m)/s)^2 / 2) and their derivatives (column-major).
int gaussian_residuals(void* p, int m, int, const double* q, double* fvec, double* fjac, int ldfjac,
                       int iflag) {
    const Samples& data = *static_cast<const Samples*>(p);
    for (int i = 0; i < m; ++i) {
        const double u = (data.x[i] - q[1]) / q[2];
        const double e = std::exp(-0.5 * u * u);
        if (iflag == 1) {
            fvec[i] = q[0] * e - data.y[i];
        } else if (iflag == 2) {
            fjac[i] = e;
            fjac[i + ldfjac] = q[0] * e * u / q[2];
            fjac[i + 2 * ldfjac] = q[0] * e * u * u / q[2];
        }
    }
    return 0;
}

// The last parameters reached are kept when the fit stops at its evaluation limit.
Gaussian fit_gaussian(std::span<const double> x, std::span<const double> y, Gaussian start) {
    const int m = static_cast<int>(x.size());
    double q[3] = {start.a, start.m, start.s};
    std::vector<double> fvec(m), fjac(3 * m), wa4(m);
    double diag[3], qtf[3], wa1[3], wa2[3], wa3[3];
    int ipvt[3], nfev = 0, njev = 0;
    Samples data{x, y};
    lmder(gaussian_residuals, &data, m, 3, q, fvec.data(), fjac.data(), m, kSumTolerance, kParameterTolerance,
          0.0, kMaxEvaluations, diag, 1, 100.0, 0, &nfev, &njev, ipvt, qtf, wa1, wa2, wa3, wa4.data());
    return {q[0], q[1], q[2]};
}

bool strictly_inside(std::span<const double> wavelengths, double line, double margin) {
    return line > wavelengths.front() + margin && line < wavelengths.back() - margin;
}

// Gaussian fitted to the baseline-free depth over samples centre - half to centre + half.
Gaussian fit_line(std::span<const double> wavelengths, std::span<const double> values, std::size_t centre,
                  std::size_t half, double start_sigma) {
    const std::span<const double> x = wavelengths.subspan(centre - half, 2 * half + 1);
    std::vector<double> depth(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) depth[j] = 1.0 - values[centre - half + j];
    remove_edge_baseline(x, depth);
    Gaussian g = fit_gaussian(x, depth, {0.1, wavelengths[centre], start_sigma});
    g.s = std::abs(g.s);  // the model depends on s only through its square
    return g;
}

[[noreturn]] void line_not_found(double line) {
    stop(1, {"ERROR: Fail to find a telluric line.", shortest_text(line)});
}

// FWHM of the first fit on samples centre - half to centre + half; 0 when the window is a
// single sample (a step coarser than the window).
double line_width(std::span<const double> wavelengths, std::span<const double> values, std::size_t centre,
                  std::size_t half) {
    if (half < 1) return 0.0;
    return kSigmaToFwhm * fit_line(wavelengths, values, centre, half, 1.0 / kSigmaToFwhm).s;
}

}  // namespace

TelluricCheck check_atm(std::span<const double> wavelengths, std::span<const double> values, double step) {
    TelluricCheck check;
    double sum_fwhm = 0.0, sum_offset = 0.0, sum_centre = 0.0;
    for (double line : kTelluricLines) {
        std::size_t half = static_cast<std::size_t>(2.5 / step * 0.5);
        if (!strictly_inside(wavelengths, line, half * step)) stop(1, "ERROR: line out of range.");
        const std::size_t i = nearest_index(wavelengths, line);
        double fwhm = line_width(wavelengths, values, i, half);
        if (fwhm < kNarrowestFwhm) {
            half = static_cast<std::size_t>(1.5 / step * 0.5);
            if (strictly_inside(wavelengths, line, half * step))
                fwhm = line_width(wavelengths, values, i, half);
            if (fwhm < kNarrowestFwhm) line_not_found(line);
        }
        const double reach = 1.5 * fwhm;
        if (!strictly_inside(wavelengths, line, reach)) continue;
        const std::size_t r = static_cast<std::size_t>(reach / step);
        if (r < 1) line_not_found(line);
        const Gaussian g = fit_line(wavelengths, values, i, r, step);
        const double line_fwhm = kSigmaToFwhm * g.s;
        check.offsets.push_back(line - g.m);
        check.lines.push_back(line);
        check.intensities.push_back(values[nearest_index(wavelengths, g.m)]);
        sum_fwhm += line_fwhm;
        sum_offset += line - g.m;
        sum_centre += g.m;
    }
    const double count = std::size(kTelluricLines);
    check.mean_fwhm = sum_fwhm / count;
    check.mean_oc = sum_offset / count;
    if (check.mean_fwhm > 0.0)
        check.power_resolution = static_cast<int>(sum_centre / count / check.mean_fwhm);
    return check;
}

std::vector<double> soust_conti(std::span<const double> values) {
    std::vector<double> out(values.begin(), values.end());
    if (out.empty()) return out;
    const double slope = (values.back() - values.front()) / static_cast<double>(values.size());
    if (slope != 0.0)
        for (std::size_t j = 0; j < out.size(); ++j)
            out[j] -= values.front() + slope * static_cast<double>(j);
    return out;
}

}  // namespace korvane_util
