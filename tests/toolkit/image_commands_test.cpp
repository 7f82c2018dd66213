/*
 * Runs the image commands on small FITS files in a temporary directory. Each command reads named
 * inputs from path_ and writes a named output, and the test reads that output back to check its
 * pixels and header cards. The fixture gives every image one exposure key, EXPTIME or EXPOSURE,
 * plus OBJECT set to its own name, so a test can tell which input's header an output carries.
 * Commands given images of different sizes are checked to stop through capture.
 */
#include "toolkit/image_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"

namespace {

using korvane_util::FitsHeader;
using korvane_util::Image;

class ImageCommands : public testing::Test {
protected:
    // key lets a test choose which exposure keyword the image carries.
    void write(const std::string& name, const Image& image, const char* key, double seconds) {
        FitsHeader header;
        header.set(key, seconds);
        header.set("OBJECT", name);
        korvane_util::save_fits_image(path_ + name, image, header, ".fits");
    }
    std::pair<Image, FitsHeader> read(const std::string& name) {
        return korvane_util::load_fits_image(path_ + name, ".fits");
    }
    // path_ is built from dir_, and members are initialised in declaration order, so dir_ must
    // stay above path_.
    korvane_test::TempDir dir_;
    std::string path_ = dir_.path() + "/";
};

// Where the long frame reaches 60000, the short value is scaled by 60 / 10 = 6, so 10000 gives
// 60000. Elsewhere the long value stays, even 50 below the short 100. The exposures come from
// EXPOSURE in one file and EXPTIME in the other.
TEST_F(ImageCommands, MergeScalesTheShortExposureWhereTheLongOneSaturates) {
    Image short_exposure(1, 3), long_exposure(1, 3);
    short_exposure.values() = {10000.0, 170.0, 100.0};
    long_exposure.values() = {65000.0, 1000.0, 50.0};
    write("short", short_exposure, "EXPOSURE", 10.0);
    write("long", long_exposure, "EXPTIME", 60.0);
    korvane_util::img_merge(path_, "short", "long", 60000.0, "merged", ".fits");
    const auto [merged, header] = read("merged");
    EXPECT_EQ(merged(0, 0), 60000.0);  // 6 x 10000 from the 10 s image
    EXPECT_EQ(merged(0, 1), 1000.0);
    EXPECT_EQ(merged(0, 2), 50.0);  // the long exposure below the short one keeps its value
    EXPECT_EQ(header.get_text("OBJECT"), "long");
    // The same merge with the long exposure first: the same pixels, and its header again.
    korvane_util::img_merge(path_, "long", "short", 60000.0, "merged2", ".fits");
    const auto [merged2, header2] = read("merged2");
    EXPECT_EQ(merged2.values(), merged.values());
    EXPECT_EQ(header2.get_text("OBJECT"), "long");
}

// Columns 101 to 1900, counted from 1, ask for the range to keep, but the zero-based columns kept
// at 7 are 100 to 1898. All other columns become 0.
TEST_F(ImageCommands, FillKeepsTheOneBasedColumnRange) {
    write("wide", Image(2, 2000, 7.0), "EXPTIME", 1.0);
    korvane_util::img_fill(path_, "wide", 101, 1900, "filled", ".fits");
    const Image filled = read("filled").first;
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2000; ++c)
            ASSERT_EQ(filled(r, c), c >= 100 && c <= 1898 ? 7.0 : 0.0) << c;
}

// Pixels add, 1.5 + 2 = 3.5, and EXPTIME becomes 60 + 60 without an EXPOSURE card being added.
TEST_F(ImageCommands, AddSumsPixelsAndExposures) {
    write("a", Image(2, 3, 1.5), "EXPTIME", 60.0);
    write("b", Image(2, 3, 2.0), "EXPTIME", 60.0);
    korvane_util::img_add(path_, "a", "b", "sum", ".fits");
    const auto [sum, header] = read("sum");
    EXPECT_EQ(sum(1, 2), 3.5);
    EXPECT_EQ(header.get_real("EXPTIME"), 120.0);
    EXPECT_FALSE(header.has("EXPOSURE"));
}

TEST_F(ImageCommands, DifferentSizesStopWithEndWithoutPeriod) {
    write("a", Image(2, 3, 1.0), "EXPTIME", 1.0);
    write("b", Image(3, 2, 1.0), "EXPTIME", 1.0);
    using Command = void (*)(const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&);
    // Both commands must stop with status 1 on 2 x 3 against 3 x 2, and their closing line reads
    // End without a period.
    for (Command command : {Command{korvane_util::img_add}, Command{korvane_util::img_sub}}) {
        const korvane_test::Captured run =
            korvane_test::capture([&] { command(path_, "a", "b", "out", ".fits"); });
        EXPECT_EQ(run.stop_status, 1) << "no stop";
        EXPECT_EQ(run.output, "ERROR: Incoherent images size.\nEnd\n");
    }
}

TEST_F(ImageCommands, PixelMapsAndHeaderItem) {
    Image image(1, 2);
    image.values() = {1.0, 3.0};
    write("in", image, "EXPTIME", 1.0);
    korvane_util::img_sub(path_, "in", "in", "zero", ".fits");
    korvane_util::img_offset(path_, "in", 2.5, "offset", ".fits");
    korvane_util::img_mult(path_, "in", 2.0, "mult", ".fits");
    korvane_util::img_uniform(path_, "in", 9.0, "uniform", ".fits");
    // From pixels 1 and 3, the level image gets 2 in both pixels.
    korvane_util::img_make_offset(path_, "in", "level", ".fits");
    korvane_util::img_add_item(path_, "in", "GAIN", korvane_util::FitsValue{1.25}, "item", ".fits");
    EXPECT_EQ(read("zero").first.values(), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(read("offset").first.values(), (std::vector<double>{3.5, 5.5}));
    EXPECT_EQ(read("mult").first.values(), (std::vector<double>{2.0, 6.0}));
    EXPECT_EQ(read("uniform").first.values(), (std::vector<double>{9.0, 9.0}));
    EXPECT_EQ(read("level").first.values(), (std::vector<double>{2.0, 2.0}));
    const auto [item, header] = read("item");
    EXPECT_EQ(item.values(), image.values());
    EXPECT_EQ(header.get_real("GAIN"), 1.25);
}

}  // namespace
