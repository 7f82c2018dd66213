// One-shot image commands on files of the working directory. Every function takes
// the working path (ending with the separator), names without extension and the run's FITS
// extension; it reads path + name + extension and writes path + out + extension (32-bit floats,
// the input's header, replacing any file). Columns typed by users are 1-based; wavelengths in
// angstroms. Failures stop the engine (korvane_util::stop, status 1), among them an input holding
// a NaN or infinite value (check_finite), before anything is written.
#pragma once

#include <string>

#include "toolkit/fits_header.h"

namespace korvane_util {

// High-dynamic-range merge: the shorter exposure scaled to the longer one replaces the longer
// one's pixels at or above the threshold (where the longer exceeds the shorter).
void img_merge(const std::string& path, const std::string& in1, const std::string& in2, double threshold,
               const std::string& out, const std::string& extension);
// Keeps 1-based columns x1 to x2 - 1 and sets the others to 0.
void img_fill(const std::string& path, const std::string& in, double x1, double x2, const std::string& out,
              const std::string& extension);
// Sum of the pixels; image 1's exposure key (EXPOSURE, else EXPTIME) gets the sum of the exposures.
void img_add(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension);
void img_sub(const std::string& path, const std::string& in1, const std::string& in2, const std::string& out,
             const std::string& extension);
void img_offset(const std::string& path, const std::string& in, double offset, const std::string& out,
                const std::string& extension);
void img_mult(const std::string& path, const std::string& in, double coefficient, const std::string& out,
              const std::string& extension);
void img_uniform(const std::string& path, const std::string& in, double value, const std::string& out,
                 const std::string& extension);
// Every pixel set to the mean of all the input's pixels.
void img_make_offset(const std::string& path, const std::string& in, const std::string& out,
                     const std::string& extension);
// Header key set to value (replaced in place or appended); pixels unchanged.
void img_add_item(const std::string& path, const std::string& in, const std::string& key,
                  const FitsValue& value, const std::string& out, const std::string& extension);

// Smile correction about row y0 with the opposite of the configured radius.
void img_smile(const std::string& path, const std::string& in, double y0, double radius,
               const std::string& out, const std::string& extension);

}  // namespace korvane_util
