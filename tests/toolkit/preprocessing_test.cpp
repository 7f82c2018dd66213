// Preprocessing of small hand-made FITS series: masters, exposure-scaled dark, flat rescaling,
// truncation, hot pixels, printed lines and the stops on inconsistent data.
#include "toolkit/preprocessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"

namespace {

using korvane_util::FitsHeader;
using korvane_util::Image;
using korvane_util::PreprocessingRequest;

// Replaces the whole value vector, so values must hold rows * columns entries in row order;
// filled(3, 4, ...) puts its last value at row 2, column 3.
Image filled(std::size_t rows, std::size_t columns, std::vector<double> values) {
    Image image(rows, columns);
    image.values() = std::move(values);
    return image;
}

// The default 3 x 4 size is what the size messages report as 4 columns x 3 rows.
Image constant(double value, std::size_t rows = 3, std::size_t columns = 4) {
    return Image(rows, columns, value);
}

class Preprocessing : public ::testing::Test {
protected:
    // Writes name + ".fits" into the working directory, with an exposure card when key is given.
    void write(const std::string& name, const Image& image, const std::string& key = "",
               double exposure = 0.0) {
        // The exposure card is set only when a key is given, which lets tests write frames with no
        // EXPOSURE or EXPTIME.
        FitsHeader header;
        if (!key.empty()) header.set(key, exposure);
        korvane_util::save_fits_image(dir.file(name), image, header, ".fits");
    }

    // A single target star1 and every master named none; each test overrides only the fields it
    // exercises.
    PreprocessingRequest request() const {
        PreprocessingRequest r;
        r.path = dir.path() + "/";
        r.raw_name = "star";
        r.raw_number = 1;
        r.dark_name = r.offset_name = r.flat_name = "none";
        r.fits_ext = ".fits";
        return r;
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }

    // Runs `action`, expecting a stop of status 1; returns what it printed.
    static std::string stopped(const std::function<void()>& action) {
        // A stop is expected to show as stop_status 1; the output is returned even when no stop
        // came, so a failing test also shows what was printed.
        const korvane_test::Captured run = korvane_test::capture(action);
        EXPECT_EQ(run.stop_status, 1) << "no stop";
        return run.output;
    }

    // Each test writes into its own temporary directory.
    korvane_test::TempDir dir;
};

// With a dark count of -1 and no dark file, no master is made or written, and values are
// truncated: 12.9 to 12, -12.9 to -12, -0.5 to 0.
TEST_F(Preprocessing, WithoutMastersFramesAreTruncatedTowardZero) {
    write("star1", filled(1, 4, {12.9, -12.9, 7.0, -0.5}));
    PreprocessingRequest r = request();
    r.dark_name = "dark";
    r.dark_number = -1;
    korvane_util::PreprocessingResult result;
    const korvane_test::Captured run =
        korvane_test::capture([&] { result = korvane_util::preprocessing(r); });
    EXPECT_EQ(run.output, "Target processing...\n\n");
    EXPECT_EQ(result.stack.values(), (std::vector<std::int64_t>{12, -12, 7, 0}));
    EXPECT_EQ(result.dark_coefficient, 0.0);
    EXPECT_FALSE(result.offset_used || result.dark_used || result.flat_used);
    EXPECT_FALSE(exists("_offset.fits") || exists("_dark.fits"));
}

TEST_F(Preprocessing, MasterDarkIsScaledByExposureAndOffsetSubtracted) {
    write("bias", constant(100.0));
    write("dark", constant(40.0), "EXPTIME", 10.0);  // EXPTIME read when EXPOSURE is absent
    // Star1 at 5 s against the 10 s dark takes half of 40; star2 at 10 s takes all of it.
    write("star1", constant(1000.0), "EXPOSURE", 5.0);
    write("star2", constant(1000.0), "EXPOSURE", 10.0);
    PreprocessingRequest r = request();
    r.raw_number = 2;
    r.offset_name = "bias";
    r.dark_name = "dark";
    korvane_util::PreprocessingResult result;
    const korvane_test::Captured run =
        korvane_test::capture([&] { result = korvane_util::preprocessing(r); });
    // Single master files print their path instead of a processing line.
    EXPECT_EQ(run.output, "Offset: " + dir.file("bias.fits") + "\nDark: " + dir.file("dark.fits") +
                              "\nTarget processing...\n\n");
    // The reported coefficient is star1's ratio 5 / 10, while star2 below gets the full dark.
    EXPECT_EQ(result.dark_coefficient, 0.5);
    EXPECT_EQ(result.stack(2, 3, 0), 1000 - 100 - 20);  // the master dark keeps its offset
    EXPECT_EQ(result.stack(0, 0, 1), 1000 - 100 - 40);
    EXPECT_EQ(result.stack.header(1).get_real("EXPOSURE"), 10.0);
    // Masters are written as _offset and _dark even when given as single files; with no flat, no
    // _flat appears.
    EXPECT_TRUE(exists("_offset.fits") && exists("_dark.fits") && !exists("_flat.fits"));
    // The written master dark keeps the raw 40, with the offset not taken out of it.
    EXPECT_EQ(korvane_util::load_fits_image(dir.file("_dark"), ".fits").first.values(),
              constant(40.0).values());
}

TEST_F(Preprocessing, SeriesAreCombinedByMedianAndFlatsByCorrectedMean) {
    const std::vector<double> biases = {100.0, 140.0, 110.0, 130.0};  // median (110 + 130) / 2
    for (int i = 1; i <= 4; ++i) write("bias" + std::to_string(i), constant(biases[i - 1]));
    write("dark1", constant(150.0), "EXPOSURE", 20.0);
    write("dark2", constant(170.0), "EXPOSURE", 20.0);
    write("dark3", constant(200.0), "EXPOSURE", 40.0);  // median 170, the last exposure counts
    // Flats of 4 s and 8 s take a tenth and a fifth of the 40 s dark.
    write("flat1", constant(1110.0), "EXPOSURE", 4.0);
    write("flat2", constant(2110.0), "EXPOSURE", 8.0);
    write("star1", filled(3, 4, {0, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}),
          "EXPOSURE", 40.0);
    PreprocessingRequest r = request();
    r.offset_name = "bias";
    r.offset_number = 4;
    r.dark_name = "dark";
    r.dark_number = 3;
    r.flat_name = "flat";
    r.flat_number = 2;
    korvane_util::PreprocessingResult result;
    const korvane_test::Captured run =
        korvane_test::capture([&] { result = korvane_util::preprocessing(r); });
    // Series print a processing line per stage, in the order offset, dark, flat, targets.
    EXPECT_EQ(run.output,
              "Offset processing...\n\nDark processing...\n\nFlat processing...\n\nTarget processing...\n\n");
    // Here offset 120, dark 50, flat ((1110 - 120 - 5) + (2110 - 120 - 10)) / 2 = 1482.5.
    const double offset = 120.0, dark = 170.0 - offset;  // 50 ADU in 40 s
    const double flat = ((1110.0 - offset - 0.1 * dark) + (2110.0 - offset - 0.2 * dark)) / 2.0;
    EXPECT_EQ(korvane_util::load_fits_image(dir.file("_flat"), ".fits").first(1, 1), flat);
    // A uniform flat is its own mean: the dark-corrected frame, divided and rescaled by it.
    EXPECT_EQ(result.stack(1, 1, 0), static_cast<std::int64_t>((6000.0 - offset - dark) / flat * flat));
    // The first pixel goes negative, 0 - 120 - 50 = -170, and keeps its sign through the division
    // and rescaling.
    EXPECT_EQ(result.stack(0, 0, 0), static_cast<std::int64_t>((0.0 - offset - dark) / flat * flat));
    // The target's 40 s equals the dark's, so the dark is taken whole.
    EXPECT_EQ(result.dark_coefficient, 1.0);
}

// Images are read a block of rows at a time: on images taller than any block, every row of the
// masters and of the targets must still pair with the same row of every other image.
TEST_F(Preprocessing, EveryRowOfTallImagesMeetsTheSameRowOfTheMasters) {
    // 150 rows; the checks further down spread over the height, first and last rows included.
    constexpr std::size_t rows = 150, columns = 3;
    const auto image = [&](const std::function<double(std::size_t, std::size_t)>& value) {
        Image out(rows, columns);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c) out(r, c) = value(r, c);
        return out;
    };
    const std::vector<double> bias_levels = {100.0, 300.0, 200.0};  // median 200 at every row
    // Each bias adds row + column to its level, so the offset master is 200 + row + column at
    // every pixel.
    for (int i = 0; i < 3; ++i)
        write("bias" + std::to_string(i + 1),
              image([&](std::size_t r, std::size_t c) { return bias_levels[i] + double(r) + double(c); }));
    // Flats have no exposure card and no dark is given, so only the offset is taken from them.
    for (int i = 1; i <= 2; ++i)
        write("flat" + std::to_string(i),
              image([&](std::size_t r, std::size_t) { return 200.0 + 1000.0 * i + 10.0 * double(r); }));
    for (int i = 1; i <= 2; ++i)
        write("star" + std::to_string(i),
              image([&](std::size_t r, std::size_t c) { return 5000.0 * i + 7.0 * double(r) + double(c); }));
    PreprocessingRequest r = request();
    r.raw_number = 2;
    r.offset_name = "bias";
    r.offset_number = 3;
    r.flat_name = "flat";
    r.flat_number = 2;
    korvane_util::PreprocessingResult result;
    korvane_test::capture([&] { result = korvane_util::preprocessing(r); });
    // The expected masters are rebuilt here from the same formulas: the offset, each flat less the
    // offset, and their mean.
    const auto offset = [](std::size_t row, std::size_t c) { return 200.0 + double(row) + double(c); };
    const auto flat = [&](std::size_t row, std::size_t c) {
        return ((1200.0 + 10.0 * double(row) - offset(row, c)) +
                (2200.0 + 10.0 * double(row) - offset(row, c))) /
               2.0;
    };
    double flat_sum = 0.0;
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t c = 0; c < columns; ++c) flat_sum += flat(row, c);
    // The flat is rescaled by its mean over all 450 pixels, so every row must be combined with the
    // right master row for this value to come out.
    const double flat_mean = flat_sum / double(rows * columns);
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t row : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{100}, rows - 1})
            for (std::size_t c = 0; c < columns; ++c) {
                const double raw = 5000.0 * double(k + 1) + 7.0 * double(row) + double(c);
                // A tolerance of 1 absorbs the truncation of the stacked values to integers.
                EXPECT_NEAR(double(result.stack(row, c, k)),
                            (raw - offset(row, c)) / flat(row, c) * flat_mean, 1.0)
                    << "image " << k + 1 << " row " << row << " column " << c;
            }
}

TEST_F(Preprocessing, FlatZerosCountInTheMeanAndDivideAsOne) {
    write("flat", filled(1, 4, {0.0, 2.0, 4.0, 2.0}));  // mean 2
    write("star1", filled(1, 4, {10.0, 10.0, 10.0, 10.0}));
    PreprocessingRequest r = request();
    r.flat_name = "flat";
    // Both runs share one capture, and the second reuses the request with only flat_mode changed.
    korvane_test::capture([&] {
        // Zeros count in the flat mean but divide as 1: 10 / 1 x 2 = 20, 10 / 2 x 2 = 10, 10 / 4 x
        // 2 = 5.
        EXPECT_EQ(korvane_util::preprocessing(r).stack.values(), (std::vector<std::int64_t>{20, 10, 5, 10}));
        r.flat_mode = 1;  // the flat goes to the profile: images untouched, master still written
        EXPECT_EQ(korvane_util::preprocessing(r).stack.values(), (std::vector<std::int64_t>{10, 10, 10, 10}));
    });
    EXPECT_TRUE(exists("_flat.fits"));
}

TEST_F(Preprocessing, ShiftedFlatSeriesIsWrittenShifted) {
    write("flat1", filled(1, 4, {1.0, 2.0, 3.0, 4.0}));
    write("star1", constant(5.0, 1, 4));
    PreprocessingRequest r = request();
    r.flat_name = "flat";
    r.flat_number = 1;
    // A shift of one column moves {1, 2, 3, 4} right, dropping the last value and leaving 0 in the
    // first.
    r.shift_flat = 1.0;
    // The shift adds its own line after the flat stage, with an extra blank line before it.
    EXPECT_EQ(korvane_test::capture([&] { korvane_util::preprocessing(r); }).output,
              "Flat processing...\n\n\nFlat-field shifting...\nTarget processing...\n\n");
    EXPECT_EQ(korvane_util::load_fits_image(dir.file("_flat"), ".fits").first.values(),
              (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
}

TEST_F(Preprocessing, MastersBeginningWithTwoUnderscoresComeFromTheMasterDirectory) {
    korvane_test::TempDir masters;
    // The master directory holds ' __bias' with 1, the working directory '__bias' with 2, so the
    // result tells which was read.
    korvane_util::save_fits_image(masters.file(" __bias"), constant(1.0), {}, ".fits");
    write("__bias", constant(2.0));  // the same name in the working directory
    write("star1", constant(10.0));
    PreprocessingRequest r = request();
    r.offset_name = " __bias";
    r.flag_master_path = true;
    r.master_path = masters.path() + "/";
    const korvane_test::Captured run = korvane_test::capture([&] {
        // With flag_master_path set, ' __bias' comes from master_path: 10 - 1 = 9; without it,
        // '__bias' is read from the working directory: 10 - 2 = 8.
        EXPECT_EQ(korvane_util::preprocessing(r).stack(0, 0, 0), 9);
        r.offset_name = "__bias";
        r.flag_master_path = false;
        EXPECT_EQ(korvane_util::preprocessing(r).stack(0, 0, 0), 8);
    });
    // The printed path shows which directory each run read from.
    EXPECT_EQ(run.output, "Offset: " + masters.file(" __bias.fits") + "\nTarget processing...\n\nOffset: " +
                              dir.file("__bias.fits") + "\nTarget processing...\n\n");
}

TEST_F(Preprocessing, InconsistentDataStopsWithAMessage) {
    // Each case changes the default request and gives the closing lines of the expected output;
    // earlier lines such as the master paths are not compared.
    struct Case {
        std::string what;
        std::function<void(PreprocessingRequest&)> setup;
        std::string last_lines;
    };
    // The size message names the image at fault and the one that set the size.
    const auto mismatch = [&](const std::string& kind, const std::string& file, const std::string& size,
                              const std::string& first) {
        return "ERROR: incompatible images size (" + kind + ").\n(" + dir.file(file) + ": " + size + ", " +
               dir.file(first) + ": 4 columns x 3 rows)\nEnd.\n";
    };
    // All files are written once up front; each case picks the ones it needs by name.
    write("bias", constant(1.0));
    write("small", constant(1.0, 2, 2), "EXPOSURE", 1.0);
    write("small1", constant(1.0, 2, 2), "EXPOSURE", 1.0);
    write("dark", constant(1.0), "EXPOSURE", 1.0);
    write("dark0", constant(1.0), "EXPOSURE", 0.0);
    write("bare1", constant(1.0));
    write("star1", constant(1.0), "EXPOSURE", 1.0);
    const std::vector<Case> cases = {
        {"dark size",
         [](auto& r) {
             r.offset_name = "bias";
             r.dark_name = "small";
         },
         mismatch("dark", "small.fits", "2 columns x 2 rows", "bias.fits")},
        {"flat size",
         [](auto& r) {
             r.offset_name = "bias";
             r.flat_name = "small";
         },
         mismatch("flat", "small.fits", "2 columns x 2 rows", "bias.fits")},
        {"target size",
         [](auto& r) {
             // A target series named small with the default count 1 reads small1.fits.
             r.offset_name = "bias";
             r.raw_name = "small";
         },
         mismatch("target", "small1.fits", "2 columns x 2 rows", "bias.fits")},
        {"target and dark without offset",
         [](auto& r) {
             // Without an offset the dark sets the size the target is checked against.
             r.dark_name = "dark";
             r.raw_name = "small";
         },
         mismatch("target", "small1.fits", "2 columns x 2 rows", "dark.fits")},
        {"no exposure",
         [](auto& r) {
             // A dark needs each target's exposure; bare1 has none.
             r.dark_name = "dark";
             r.raw_name = "bare";
         },
         "ERROR: no EXPOSURE or EXPTIME key in the header of " + dir.file("bare1.fits") + ".\nEnd.\n"},
        {"dark of 0 s", [](auto& r) { r.dark_name = "dark0"; },
         "ERROR: the exposure time of the dark " + dir.file("dark0.fits") + " is 0.\nEnd.\n"},
        {"negative flat count",
         [](auto& r) {
             // The negative count is reported with the series name, not a file path.
             r.flat_name = "flat";
             r.flat_number = -2;
         },
         "ERROR: the number of flat-field images of flat is negative (-2).\nEnd.\n"},
    };
    for (const auto& c : cases) {
        PreprocessingRequest r = request();
        c.setup(r);
        const std::string output = stopped([&] { korvane_util::preprocessing(r); });
        // Checked first so that substr below cannot be asked for more than the output holds.
        ASSERT_GE(output.size(), c.last_lines.size()) << c.what;
        EXPECT_EQ(output.substr(output.size() - c.last_lines.size()), c.last_lines) << c.what;
    }
}

TEST_F(Preprocessing, OffsetSeriesOfDifferentSizesStops) {
    write("bias1", constant(1.0));
    write("bias2", constant(1.0, 2, 2));
    PreprocessingRequest r = request();
    r.offset_name = "bias";
    r.offset_number = 2;
    // The second bias differs from the first, which set the size, and the stop follows the offset
    // line.
    EXPECT_EQ(stopped([&] { korvane_util::preprocessing(r); }),
              "Offset processing...\nERROR: incompatible images size (offset).\n(" + dir.file("bias2.fits") +
                  ": 2 columns x 2 rows, " + dir.file("bias1.fits") + ": 4 columns x 3 rows)\nEnd.\n");
}

// The images are read on several threads: of several faulty ones, only the first in order is
// reported, once, as reading them in turn would, the first image among them.
TEST_F(Preprocessing, OfSeveralFaultyImagesTheFirstInOrderIsReportedOnce) {
    // star2 lacks an exposure, star3 has the wrong size, star4 is NaN and star5 lacks an exposure;
    // star2 is first and alone reported.
    write("dark", constant(1.0), "EXPOSURE", 1.0);
    write("star1", constant(5.0), "EXPOSURE", 1.0);
    write("star2", constant(5.0));
    write("star3", constant(5.0, 2, 2), "EXPOSURE", 1.0);
    write("star4", constant(std::nan("")), "EXPOSURE", 1.0);
    write("star5", constant(5.0));
    write("bias1", constant(1.0));
    write("bias2", constant(std::nan("")));
    write("bias3", constant(1.0, 2, 2));
    PreprocessingRequest targets = request();
    targets.dark_name = "dark";
    targets.raw_number = 5;
    EXPECT_EQ(stopped([&] { korvane_util::preprocessing(targets); }),
              "Dark: " + dir.file("dark.fits") +
                  "\nTarget processing...\nERROR: no EXPOSURE or EXPTIME key in " + "the header of " +
                  dir.file("star2.fits") + ".\nEnd.\n");
    // Here the NaN image comes first, so the pixel check of moon1 wins over the missing exposure
    // of moon2.
    write("moon1", constant(std::nan("")), "EXPOSURE", 1.0);
    write("moon2", constant(5.0));
    targets.raw_name = "moon";
    targets.raw_number = 2;
    EXPECT_EQ(stopped([&] { korvane_util::preprocessing(targets); }),
              "Dark: " + dir.file("dark.fits") + "\nTarget processing...\nERROR: File " +
                  dir.file("moon1.fits") +
                  " holds 12 pixels that are NaN, infinite or beyond 1e18 in size.\nEnd.\n");
    // bias2 is NaN, bias3 the wrong size and bias4 is not written; bias2 is reported, with all 12
    // pixels of its 3 x 4 image counted.
    PreprocessingRequest offsets = request();
    offsets.offset_name = "bias";
    offsets.offset_number = 4;
    EXPECT_EQ(stopped([&] { korvane_util::preprocessing(offsets); }),
              "Offset processing...\nERROR: File " + dir.file("bias2.fits") +
                  " holds 12 pixels that are NaN, infinite or beyond 1e18 in size.\nEnd.\n");
}

TEST_F(Preprocessing, DarkReferencedHotPixelsAreRemovedAfterTheDarkAndCounted) {
    Image dark = constant(0.0, 4, 4);
    dark(1, 1) = dark(0, 2) = 500.0;  // one inside, one on the border
    write("dark", dark, "EXPOSURE", 1.0);
    Image star = constant(10.0, 4, 4);
    star(1, 1) = 1000.0;
    write("star1", star, "EXPOSURE", 1.0);
    PreprocessingRequest r = request();
    r.dark_name = "dark";
    // Pixels above 100 in the dark are hot; both are counted, but only the inside one is replaced.
    r.hot_threshold = 100.0;
    korvane_util::PreprocessingResult result;
    korvane_test::capture([&] { result = korvane_util::preprocessing(r); });
    EXPECT_EQ(result.hot_pixel_count, 2);
    EXPECT_EQ(result.stack(1, 1, 0), -52);  // neighbours after the dark: (7 x 10 - 490) / 8 = -52.5
    EXPECT_EQ(result.stack(0, 2, 0), 10 - 500);
}

TEST(RemoveHotPixels, BorderCountedAdjacentReplacementsFeedLaterMeans) {
    Image image(3, 4, 8.0);
    image(0, 1) = 900.0;  // first row: counted, left alone
    image(1, 1) = 800.0;
    image(1, 2) = 800.0;  // its mean includes the replacement of (1, 1)
    // The image is its own reference; all three pixels above 100 count, the one on the first row
    // included.
    EXPECT_EQ(korvane_util::remove_hot_pixels(image, image, 100.0), 3);
    EXPECT_EQ(image(0, 1), 900.0);
    // (1, 1) is replaced before (1, 2): its mean still holds the hot 800 at (1, 2), and (1, 2)
    // then sees this new value.
    const double first = (900.0 + 800.0 + 6 * 8.0) / 8.0;
    EXPECT_EQ(image(1, 1), first);
    EXPECT_EQ(image(1, 2), (900.0 + first + 6 * 8.0) / 8.0);
}

TEST_F(Preprocessing, CalibrationImagesUseTheWrittenMastersAndAlwaysTheFlat) {
    // Masters are read under their written names _offset, _dark and _flat, not rebuilt from
    // series.
    write("_offset", constant(100.0));
    write("_dark", constant(50.0), "EXPOSURE", 10.0);
    write("_flat", filled(3, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5}));  // mean 4/3
    write("neon1", constant(300.0), "EXPOSURE", 2.0);
    const std::string path = dir.path() + "/";
    korvane_util::ImageStack stack;
    const korvane_test::Captured run = korvane_test::capture([&] {
        stack = korvane_util::preprocessing_calib(path, "neon", 1, "_dark", "_offset", "_flat", true, true,
                                                  true, ".fits");
    });
    EXPECT_EQ(run.output, "Processing calibration...\n");
    // 300 - 100 - 50 x 2 / 10 = 190, divided by the flat value and multiplied by its mean 16 / 12,
    // then truncated: 253 at (0, 0) and 50 at (2, 3).
    EXPECT_EQ(stack(0, 0, 0), static_cast<std::int64_t>(190.0 / 1.0 * (16.0 / 12.0)));
    EXPECT_EQ(stack(2, 3, 0), static_cast<std::int64_t>(190.0 / 5.0 * (16.0 / 12.0)));
    // With all three flags false the frame comes back untouched; this second call runs outside the
    // capture.
    const auto plain = korvane_util::preprocessing_calib(path, "neon", 1, "_dark", "_offset", "_flat", false,
                                                         false, false, ".fits");
    EXPECT_EQ(plain(0, 0, 0), 300);
}

}  // namespace
