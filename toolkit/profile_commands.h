// One-shot profile commands on files of the working directory. Every function takes
// the working path (ending with the separator), names without extension and the run's FITS
// extension; it reads path + name + extension and writes path + out + extension (32-bit floats,
// the input's header, replacing any file). Columns typed by users are 1-based; wavelengths in
// angstroms. Failures stop the engine (korvane_util::stop, status 1), among them an input holding
// a NaN or infinite value (check_finite), before anything is written.
#pragma once

#include <string>

#include "toolkit/profile_operations.h"

namespace korvane_util {

// ".fit" fallback of pro_gauss, pro_sample and pro_norm: path + name + extension, or
// path + name + ".fit" when that file does not exist.
std::string profile_file_or_fit(const std::string& path, const std::string& name,
                                const std::string& extension);

// Shift by angstroms (pro_shift_wave) or km/s (pro_shift_vel), 0 outside the profile.
void pro_shift_wave(const std::string& path, const std::string& in, double shift, const std::string& out,
                    const std::string& extension);
void pro_shift_vel(const std::string& path, const std::string& in, double shift, const std::string& out,
                   const std::string& extension);
void pro_gauss(const std::string& path, const std::string& in, double sigma, const std::string& out,
               const std::string& extension);
// Resampling by `step` on the resampling reading of the axis; prints the smallest and largest
// wavelengths, CDELT1, the step, the numbers of input wavelengths, input and output samples.
void pro_sample(const std::string& path, const std::string& in, double step, const std::string& out,
                const std::string& extension);
// Sample by sample (in1 / count1) / (in2 / count2), 1.0 where |in2| <= 5e-05; in1's header.
// Stops when the two profiles differ in length.
void pro_div2(const std::string& path, const std::string& in1, double count1, const std::string& in2,
              double count2, const std::string& out, const std::string& extension);
// Savitzky-Golay smoothing of order 3, an even window raised by 1. Stops when the window exceeds
// NAXIS1 - 1 or is below 4 (a window must exceed the polynomial order).
void pro_blur(const std::string& path, const std::string& in, int window, const std::string& out,
              const std::string& extension);
void pro_offset(const std::string& path, const std::string& in, double offset, const std::string& out,
                const std::string& extension);
// in1 / in2, in2 interpolated on in1's wavelengths (math_spec flag 3): the first run of samples
// inside in2's range, with in1's header (NAXIS1 and CRVAL1 updated).
void pro_div(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension);
// The zone between the samples nearest w1 and w2 replaced by the straight line of clean_zone
// (w1 and w2 swapped when w1 > w2). Stops when w1 is below sample 3 or w2 above sample N - 4.
void pro_clean(const std::string& path, const std::string& in, double w1, double w2, const std::string& out,
               const std::string& extension);
// spec_norm: division by the mean over the samples nearest w1 to nearest w2 - 1.
void pro_norm(const std::string& path, const std::string& in, double w1, double w2, const std::string& out,
              const std::string& extension);
// Continuum: the least-squares polynomial (degree 2 through four wavelengths, 3 through five or
// six) through the means of the five samples centred on each wavelength's nearest sample, the
// centre kept two samples away from either end; written evaluated at every input wavelength.
// Stops when a wavelength lies outside the profile or the profile has fewer than 7 samples.
void pro_fit(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
             const std::string& out, const std::string& extension);
void pro_fit2(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
              double w5, const std::string& out, const std::string& extension);
void pro_fit3(const std::string& path, const std::string& in, double w1, double w2, double w3, double w4,
              double w5, double w6, const std::string& out, const std::string& extension);
// compute_SNR over [w1, w2) of the file's profile; writes nothing.
SignalToNoise pro_snr(const std::string& path, const std::string& in, double w1, double w2,
                      const std::string& extension);

}  // namespace korvane_util
