// Preprocessing of a target's raw exposures: master offset (bias), dark and flat-field images
// built from series or read as single files, applied to every exposure with the dark scaled by
// exposure time, hot pixels removed, and the corrected frames stacked.
//
// Images are named base name + index (from 1) + extension in the working directory; a master
// (count 0) is a single file. "none" (any case) as a master name means the correction is unused.
// Directories (`path`, `master_path`) end with the path separator. Each corrected frame is
// computed in doubles and stored truncated toward zero in the integer stack. Problems with the
// data stop the engine (korvane_util::stop, status 1) with a message naming what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/image.h"

namespace korvane_util {

struct PreprocessingRequest {
    std::string path;  // working directory
    std::string raw_name;
    std::int64_t raw_number = 0;
    std::string dark_name;
    std::int64_t dark_number = 0;  // 0 = master file, negative = no dark
    std::string offset_name;
    std::int64_t offset_number = 0;  // 0 = master file, negative = no offset
    std::string flat_name;
    std::int64_t flat_number = 0;  // 0 = master file
    int flat_mode = 0;             // 0 applies the flat to the images; other values leave them
    double hot_threshold = 0.0;    // ADU, dark-referenced hot pixels; 0 = off
    double hot_threshold2 = 0.0;   // ADU, hot pixels of each raw image; 0 = off
    double shift_flat = 0.0;       // columns; 0 = the flat is not shifted
    bool flag_master_path = false;
    std::string master_path;  // masters named "__..." are read from here when flag_master_path
    std::string fits_ext;     // ".fits" or ".fit"
};

struct PreprocessingResult {
    ImageStack stack;  // one plane per target image, index order; header k = image k + 1's header
    double dark_coefficient = 0.0;     // of the first target image; 0.0 without dark
    std::int64_t hot_pixel_count = 0;  // dark-referenced hot pixels (the same for every image)
    bool offset_used = false, dark_used = false, flat_used = false;  // "_offset", "_dark", "_flat" written
};

// Builds or loads the masters, writes the ones in use as "_offset", "_dark", "_flat" (+ extension)
// into `path`, corrects and stacks the target images, printing its progress lines.
PreprocessingResult preprocessing(const PreprocessingRequest& request);

// Calibration-lamp images calib_name1 .. calib_nameN of `path`, corrected one at a time with the
// masters `path` + name + extension whose flags are set (offset, exposure-scaled dark, then the
// flat with mean rescaling whatever the flat mode), so that the lamps never need a stack of their
// own beside the target stack. Prints "Processing calibration..." when made.
class CalibrationFrames {
public:
    CalibrationFrames(const std::string& path, const std::string& calib_name, std::int64_t calib_number,
                      const std::string& dark_name, const std::string& offset_name,
                      const std::string& flat_name, bool flag_dark, bool flag_offset, bool flag_flat,
                      const std::string& fits_ext);
    ~CalibrationFrames();
    CalibrationFrames(const CalibrationFrames&) = delete;
    CalibrationFrames& operator=(const CalibrationFrames&) = delete;

    std::size_t count() const { return count_; }
    // Lamp image k + 1 corrected into `frame`, a stack of one image (remade when it has another
    // size); returns the image's header.
    FitsHeader read(std::size_t k, ImageStack& frame);

private:
    struct Masters;
    std::string path_, calib_name_;
    std::size_t count_;
    std::string fits_ext_;
    std::unique_ptr<Masters> masters_;
};

// The calibration-lamp images of CalibrationFrames as one stack, corrected with the masters
// `path` + name + extension whose flags are set (offset, exposure-scaled dark, then the flat with
// mean rescaling whatever the flat mode). Header k of the stack = lamp image k + 1's header.
ImageStack preprocessing_calib(const std::string& path, const std::string& calib_name,
                               std::int64_t calib_number, const std::string& dark_name,
                               const std::string& offset_name, const std::string& flat_name, bool flag_dark,
                               bool flag_offset, bool flag_flat, const std::string& fits_ext);

// Replaces, in place, every pixel where `reference` exceeds `threshold` by the mean of its 8
// neighbours, scanning row by row; a neighbour replaced earlier contributes its new value.
// Border pixels are counted but never replaced. Returns the number of positions found, listed
// before any replacement (so `reference` may be `image` itself).
std::int64_t remove_hot_pixels(Image& image, const Image& reference, double threshold);

}  // namespace korvane_util
