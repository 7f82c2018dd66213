
/*
 * Checks that images and one-axis profiles come back from FITS files with the same values and
 * cards, and that bad files stop the program with an error naming the file. Each test works in its
 * own TempDir. capture records the printed lines and the stop status in place of ending the
 * process, so stops can be checked like results. Hand-built files from write_raw_fits supply
 * headers the saving code never produces. Wavelength axes are read three ways from one header, and
 * clean_yaml is checked to swap tabs for blanks through a temporary file and to leave the original
 * untouched when it fails.
 */
#include "toolkit/fits_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/file_checks.h"
#include "toolkit/fits_wavelength.h"

namespace korvane_util {
namespace {

using korvane_test::capture;
using korvane_test::TempDir;

// Keys come out in header order, with a repeated key such as COMMENT once per card, so tests can
// compare both which cards survive and their sequence.
std::vector<std::string> keys(const FitsHeader& header) {
    std::vector<std::string> out;
    for (const FitsCard& card : header.cards()) out.push_back(card.key);
    return out;
}

// Binary mode keeps the bytes as written, so the CRLF pair in the tab test can be compared
// unchanged.
std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A FITS file built card by card, for inputs the system itself never writes.
void write_raw_fits(const std::string& file, const std::vector<std::string>& cards, std::size_t data_bytes) {
    // Builds the header first, then writes it and the data in one stream expression.
    std::string header;
    // Appending 80 blanks and keeping the first 80 pads a short card and cuts a long one, so
    // callers can write cards like "NAXIS   = 2" without aligning the value column.
    for (const std::string& card : cards) header += (card + std::string(80, ' ')).substr(0, 80);
    header += (std::string("END") + std::string(80, ' ')).substr(0, 80);
    // Rounds up to the next multiple of 2880 with blanks: 4 cards plus END, 400 bytes, become
    // 2880.
    header.resize((header.size() + 2879) / 2880 * 2880, ' ');
    // The data is data_bytes zeros, never padded to a block, so a file can hold less data than its
    // header announces.
    std::ofstream(file, std::ios::binary) << header << std::string(data_bytes, '\0');
}

// A float save writes BITPIX -32 and takes the axis sizes from the image, not from the header,
// drops EXTEND, and keeps the other cards in order with their values and comments.
TEST(FitsFiles, ImageRoundTripKeepsValuesAndCardsInOrder) {
    TempDir dir;
    Image image(2, 3);
    // The values -1, -0.75 up to 0.25 are exact in 32-bit floats, so the BITPIX -32 round trip can
    // be compared with EXPECT_EQ.
    for (std::size_t i = 0; i < image.size(); ++i) image.values()[i] = 0.25 * static_cast<double>(i) - 1.0;
    FitsHeader header;
    header.set("SIMPLE", true);
    header.set("BITPIX", std::int64_t{16});
    header.set("NAXIS", std::int64_t{2});
    header.set("NAXIS1", std::int64_t{99});  // overruled by the data
    header.set("NAXIS2", std::int64_t{99});
    header.set("EXTEND", true);  // left out
    header.set("OBJECT", std::string("Vega's"), "target");
    header.set("EXPTIME", 30.5);
    header.append(FitsCard{"COMMENT", {}, "free text", {}});
    header.set("DATE-OBS", std::string("2024-05-01T22:10:00"));
    header.set("LONGTEXT", std::string(100, 'x'));
    // Kept so the saved header can be compared with the caller's header after save_fits_image
    // returns.
    const FitsHeader before = header;

    // Save and load take the base name and the extension separately, and they must agree to reach
    // the same file.
    save_fits_image(dir.file("img"), image, header, ".fits");
    EXPECT_EQ(keys(header), keys(before));
    auto [loaded, read] = load_fits_image(dir.file("img"), ".fits");

    ASSERT_EQ(loaded.rows(), 2u);
    ASSERT_EQ(loaded.columns(), 3u);
    EXPECT_EQ(loaded.values(), image.values());
    EXPECT_EQ(read.get_int("BITPIX"), -32);
    EXPECT_EQ(read.get_int("NAXIS1"), 3);
    EXPECT_EQ(read.get_int("NAXIS2"), 2);
    EXPECT_FALSE(read.has("EXTEND"));
    std::vector<std::string> after = keys(read);
    // Only the first nine keys are pinned down. What follows DATE-OBS, including the 100-character
    // LONGTEXT card, is not checked here.
    ASSERT_GE(after.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 9),
              (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "OBJECT", "EXPTIME",
                                        "COMMENT", "DATE-OBS"}));
    EXPECT_EQ(read.get_text("OBJECT"), "Vega's");
    EXPECT_EQ(read.find("OBJECT")->comment, "target");
    EXPECT_EQ(read.get_real("EXPTIME"), 30.5);
    EXPECT_EQ(read.find("COMMENT")->comment, "free text");
}

// The 16-bit save rounds each value and clips it to 0 to 65535, storing it with BZERO 32768: -5
// and 0.4 give 0, 1.6 gives 2, and 65535.2 and 70000 both give 65535.
TEST(FitsFiles, CameraImageLoadsPhysicalValuesAndScalingDoesNotLeakIntoFloatFiles) {
    TempDir dir;
    Image image(1, 6);
    image.values() = {-5.0, 0.4, 1.6, 32768.0, 65535.2, 70000.0};
    FitsHeader header;
    header.set("INSTRUME", std::string("cam"));
    // Here the whole name is passed with its extension, while the load below passes the base name
    // and ".fits" separately.
    save_fits_image_uint16(dir.file("raw.fits"), image, header);

    // Loading applies BZERO, so the values read back are the physical ones, not the stored signed
    // integers.
    auto [raw, raw_header] = load_fits_image(dir.file("raw"), ".fits");
    EXPECT_EQ(raw.values(), (std::vector<double>{0, 0, 2, 32768, 65535, 65535}));
    EXPECT_EQ(raw_header.get_int("BITPIX"), 16);
    EXPECT_EQ(raw_header.get_int("BZERO"), 32768);

    // The loaded header still says BZERO 32768: a float copy must hold the values themselves.
    save_fits_image(dir.file("copy"), raw, raw_header, ".fit");
    // The float copy is written with BZERO 0 and BSCALE 1, so the loaded values equal the stored
    // ones.
    auto [copy, copy_header] = load_fits_image(dir.file("copy"), ".fit");
    EXPECT_EQ(copy.values(), raw.values());
    EXPECT_EQ(copy_header.get_int("BZERO"), 0);
    EXPECT_EQ(copy_header.get_int("BSCALE"), 1);
    // Only the values of the scaling cards change. The set and order of keys stay as loaded.
    EXPECT_EQ(keys(copy_header), keys(raw_header));
}

// Reading into an image reuses its storage when the size agrees; an image whose storage was moved
// away still says its size and must get storage of its own, and another size gets new storage.
TEST(FitsFiles, LoadIntoReusesStorageOfTheSameSizeOnly) {
    TempDir dir;
    Image frame(2, 3, 7.5);
    save_fits_image(dir.file("frame"), frame, {}, ".fits");
    Image target(2, 3);
    // Kept to check that a same-size load writes into this buffer and does not allocate a new one.
    const double* storage = target.data();
    load_fits_image_into(dir.file("frame"), ".fits", target);
    EXPECT_EQ(target.data(), storage);
    EXPECT_EQ(target.values(), frame.values());

    // target is now moved-from, so the next load must give it fresh storage and must not write
    // into the buffer that moved_away owns.
    Image moved_away = std::move(target);
    load_fits_image_into(dir.file("frame"), ".fits", target);
    EXPECT_EQ(target.values(), frame.values());
    // moved_away still holds the first buffer, so the second load did not write through it.
    EXPECT_EQ(moved_away.data(), storage);

    // 5 x 1 holds 5 values against 6 in the file, so the load must replace the storage and take 2
    // x 3 from the file.
    Image other(5, 1, 1.0);
    load_fits_image_into(dir.file("frame"), ".fits", other);
    EXPECT_EQ(other.rows(), 2u);
    EXPECT_EQ(other.columns(), 3u);
    EXPECT_EQ(other.values(), frame.values());
}

// minimal_profile_header covers 4 samples from 6500 at 0.5 each. The stray NAXIS2 must not be
// saved, since the loaded keys are exactly SIMPLE through EXPTIME.
TEST(FitsFiles, ProfileWithMinimalHeader) {
    TempDir dir;
    const std::vector<double> data{1.5, 2.5, 3.5, 4.5};
    FitsHeader header = minimal_profile_header(4, 6500.0, 0.5);
    header.set("NAXIS2", std::int64_t{7});  // a header copied from an image
    save_spec_fits(dir.file("p.fits"), data, header);
    auto [loaded, read] = load_spec_fits(dir.file("p.fits"));
    EXPECT_EQ(loaded, data);
    EXPECT_EQ(keys(read), (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "CRVAL1", "CDELT1",
                                                    "BZERO", "BSCALE", "EXPTIME"}));
    // get_wavelength gives CRVAL1 + i * CDELT1: 6500, 6500.5, 6501, 6501.5.
    EXPECT_EQ(get_wavelength(read), (std::vector<double>{6500.0, 6500.5, 6501.0, 6501.5}));
}

// The response is stored at 64 bits, so 1/3 and 1e-300 come back exactly. The directory and the
// name are passed apart, here with a trailing slash on the directory.
TEST(FitsFiles, ResponseKeepsDoublePrecisionAndItsOwnHeader) {
    TempDir dir;
    const std::vector<double> wavelengths{4000.0, 4000.1, 4000.2};
    const std::vector<double> values{1.0 / 3.0, 2.0 / 3.0, 1e-300};
    save_response_fits(dir.path() + "/", "_rep.fits", wavelengths, values);
    auto [loaded, read] = load_spec_fits(dir.file("_rep.fits"));
    EXPECT_EQ(loaded, values);
    EXPECT_EQ(read.get_int("BITPIX"), -64);
    EXPECT_EQ(read.get_text("CTYPE1"), "WAVELENGTH");
    EXPECT_EQ(read.get_text("CUNIT1"), "Angstrom");
    EXPECT_EQ(read.get_int("CRPIX1"), 1);
    // With CRPIX1 at 1, sample i sits at 4000 + 0.1 i. EXPECT_NEAR is needed because 0.1 has no
    // exact binary form.
    const std::vector<double> axis = wavelength_axis(read, loaded.size());
    for (std::size_t i = 0; i < axis.size(); ++i) EXPECT_NEAR(axis[i], wavelengths[0] + 0.1 * i, 1e-9);

    // A one-sample response stops with status 1, and one.fits is not created.
    auto rejected = capture([&] { save_response_fits(dir.path(), "one.fits", {{4000.0}}, {{1.0}}); });
    EXPECT_EQ(rejected.stop_status, 1);
    EXPECT_FALSE(file_exist_flag(dir.file("one.fits")));
}

// One malformed input. Empty cards means a text file that is not FITS at all, otherwise the cards
// and data_bytes go to write_raw_fits. as_profile selects load_spec_fits over load_fits_image.
struct Unreadable {
    const char* name;
    std::vector<std::string> cards;
    std::size_t data_bytes;
    bool as_profile;
};

class UnreadableFits : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableFits, StopsWithMessageNamingTheFile) {
    const Unreadable& c = GetParam();
    TempDir dir;
    const std::string file = dir.file("bad.fits");
    if (c.cards.empty())
        std::ofstream(file) << "SIMPLE = not a FITS file\n";
    else
        write_raw_fits(file, c.cards, c.data_bytes);
    // capture turns the stop into a recorded status and output, so the test process goes on.
    auto run = capture([&] {
        if (c.as_profile)
            load_spec_fits(file);
        else
            load_fits_image(dir.file("bad"), ".fits");
    });
    EXPECT_EQ(run.stop_status, 1);
    // Exactly two lines: the error, then "End.". The full output is printed if the count is wrong.
    ASSERT_EQ(run.lines.size(), 2u) << run.output;
    // rfind from position 0 matches only at the start, so this checks that the line begins with
    // the path followed by a space.
    EXPECT_EQ(run.lines[0].rfind("ERROR: File " + file + " ", 0), 0u) << run.lines[0];
    EXPECT_EQ(run.lines[1], "End.");
}

// The first two cards of a 16-bit file, to which each case appends its own axis cards.
const std::vector<std::string> kHead16{"SIMPLE  =                    T", "BITPIX  =                   16"};
// cards is taken by value, so kHead16 itself is never changed.
std::vector<std::string> with(std::vector<std::string> cards, std::initializer_list<const char*> more) {
    cards.insert(cards.end(), more.begin(), more.end());
    return cards;
}

// Truncated announces 100 x 100 16-bit pixels, 20000 bytes, but holds 2880. ZeroRows and NoData
// hold no pixels. OneAxisImage and ColourCube do not describe one image plane. The profile loader
// rejects two axes. The forged sizes exceed the file, and 9e18 squared overflows 64 bits.
INSTANTIATE_TEST_SUITE_P(
    FitsFiles, UnreadableFits,
    ::testing::Values(
        Unreadable{"NotFits", {}, 0, false},
        Unreadable{"Truncated", with(kHead16, {"NAXIS   = 2", "NAXIS1  = 100", "NAXIS2  = 100"}), 2880,
                   false},
        Unreadable{"ColourCube", with(kHead16, {"NAXIS   = 3", "NAXIS1  = 4", "NAXIS2  = 4", "NAXIS3  = 3"}),
                   2880, false},
        Unreadable{"OneAxisImage", with(kHead16, {"NAXIS   = 1", "NAXIS1  = 4"}), 2880, false},
        Unreadable{"ZeroRows", with(kHead16, {"NAXIS   = 2", "NAXIS1  = 4", "NAXIS2  = 0"}), 0, false},
        Unreadable{"NoData", with(kHead16, {"NAXIS   = 0"}), 0, false},
        Unreadable{"TwoDimensionalProfile", with(kHead16, {"NAXIS   = 2", "NAXIS1  = 4", "NAXIS2  = 3"}),
                   2880, true},
        // Headers that announce far more data than the file holds, up to an overflowing product.
        Unreadable{"ForgedHugeImage",
                   with(kHead16, {"NAXIS   = 2", "NAXIS1  = 2000000000", "NAXIS2  = 2000000000"}), 2880,
                   false},
        Unreadable{
            "OverflowingAxes",
            with(kHead16, {"NAXIS   = 2", "NAXIS1  = 9000000000000000000", "NAXIS2  = 9000000000000000000"}),
            2880, false},
        Unreadable{"ForgedHugeProfile", with(kHead16, {"NAXIS   = 1", "NAXIS1  = 4000000000000"}), 2880,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitsFiles, SinglePlaneCubeLoadsAsImage) {
    TempDir dir;
    write_raw_fits(
        dir.file("cube.fits"),
        with(kHead16, {"NAXIS   = 3", "NAXIS1  = 3", "NAXIS2  = 2", "NAXIS3  = 1", "BZERO   = 10.5"}), 2880);
    auto [image, header] = load_fits_image(dir.file("cube"), ".fits");
    EXPECT_EQ(image.rows(), 2u);
    EXPECT_EQ(image.columns(), 3u);
    EXPECT_EQ(image.values(), std::vector<double>(6, 10.5));
}

// The image path is the base plus the extension, while the profile path is used as given, and each
// appears whole in its message.
TEST(FitsFiles, MissingFilesStopWithTheirName) {
    TempDir dir;
    const std::string base = dir.file("absent");
    auto image = capture([&] { load_fits_image(base, ".fit"); });
    EXPECT_EQ(image.stop_status, 1);
    EXPECT_EQ(image.lines, (std::vector<std::string>{"ERROR: File " + base + ".fit not found.", "End."}));
    auto profile = capture([&] { load_spec_fits(base); });
    EXPECT_EQ(profile.lines, (std::vector<std::string>{"ERROR: File " + base + " not found.", "End."}));
    // A directory counts as existing for file_exist_flag, and file_exist does not stop on it.
    EXPECT_TRUE(file_exist_flag(dir.path()));
    EXPECT_FALSE(file_exist_flag(base));
    EXPECT_FALSE(capture([&] { file_exist(dir.path()); }).stop_status);
}

// The parent directories do not exist, so the write fails, and the error begins with the full
// requested path.
TEST(FitsFiles, SaveIntoMissingDirectoryStops) {
    TempDir dir;
    auto run = capture([&] { save_spec_fits(dir.file("no/such/p.fits"), {{1.0}}, FitsHeader{}); });
    EXPECT_EQ(run.stop_status, 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0].rfind("ERROR: File " + dir.file("no/such/p.fits"), 0), 0u);
}

// A 90-character key cannot fit an 80-column card, so the second save fails.
TEST(FitsFiles, FailedOverwriteLeavesThePreviousFile) {
    TempDir dir;
    const std::string file = dir.file("p.fits");
    save_spec_fits(file, {{1.0, 2.0}}, minimal_profile_header(2, 0, 1));
    FitsHeader bad;
    bad.set(std::string(90, 'K'), 1.0);  // a key longer than any card
    capture([&] { save_spec_fits(file, {{9.0}}, bad); });
    // The first file must still hold 1 and 2, so the failed save did not touch it.
    EXPECT_EQ(load_spec_fits(file).first, (std::vector<double>{1.0, 2.0}));
    // A single directory entry means no partial or temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// plain, world and resampling are the expected results of get_wavelength, wavelength_axis and
// resampling_wavelength_axis for three samples. An empty plain skips get_wavelength, which stops
// without its keys.
struct Reading {
    const char* name;
    std::vector<std::pair<const char*, double>> cards;
    std::vector<double> plain, world, resampling;
};

class WavelengthReadings : public ::testing::TestWithParam<Reading> {};

TEST_P(WavelengthReadings, ThreeReadingsOfOneHeader) {
    const Reading& c = GetParam();
    FitsHeader header;
    header.set("NAXIS1", std::int64_t{3});
    for (auto [key, value] : c.cards) header.set(key, value);
    if (!c.plain.empty()) {
        EXPECT_EQ(get_wavelength(header), c.plain);
    }
    EXPECT_EQ(wavelength_axis(header, 3), c.world);
    EXPECT_EQ(resampling_wavelength_axis(header, 3), c.resampling);
}

// get_wavelength ignores CRPIX1. wavelength_axis gives CRVAL1 + (i + 1 - CRPIX1) * CDELT1, with a
// missing CRPIX1 read as 0, so sample 0 of NoCrpix1 is 6500.5. resampling_wavelength_axis reads a
// missing CRPIX1 as 1. With no axis keys, CRVAL1 falls back to 0 and CDELT1 to 1.
INSTANTIATE_TEST_SUITE_P(FitsFiles, WavelengthReadings,
                         ::testing::Values(Reading{"NoCrpix1",
                                                   {{"CRVAL1", 6500.0}, {"CDELT1", 0.5}},
                                                   {6500.0, 6500.5, 6501.0},
                                                   {6500.5, 6501.0, 6501.5},
                                                   {6500.0, 6500.5, 6501.0}},
                                           Reading{"Crpix1One",
                                                   {{"CRVAL1", 6500.0}, {"CDELT1", 0.5}, {"CRPIX1", 1.0}},
                                                   {6500.0, 6500.5, 6501.0},
                                                   {6500.0, 6500.5, 6501.0},
                                                   {6500.0, 6500.5, 6501.0}},
                                           Reading{"Crpix1Three",
                                                   {{"CRVAL1", 6500.0}, {"CDELT1", 0.5}, {"CRPIX1", 3.0}},
                                                   {6500.0, 6500.5, 6501.0},
                                                   {6499.0, 6499.5, 6500.0},
                                                   {6499.0, 6499.5, 6500.0}},
                                           Reading{"NoAxisKeys", {}, {}, {1.0, 2.0, 3.0}, {0.0, 1.0, 2.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With CDELT1 missing, get_wavelength stops and the message names the key.
TEST(FitsFiles, PlainReadingNeedsItsKeys) {
    FitsHeader header;
    header.set("NAXIS1", std::int64_t{3});
    header.set("CRVAL1", 6500.0);
    auto run = capture([&] { get_wavelength(header); });
    EXPECT_EQ(run.stop_status, 1);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"ERROR: Profile header has no numeric CDELT1 key.", "End."}));
}

// Every tab becomes one blank, including the one inside the quoted UTF-8 text, while CRLF and all
// other bytes stay. The file keeps mode 0640, and the temporary tempo_config.yaml in the given
// directory is gone afterwards.
TEST(CleanYaml, TabsBecomeBlanksThroughTheTemporaryFile) {
    TempDir dir;
    const std::string file = dir.file("conf.yaml");
    std::ofstream(file, std::ios::binary) << "working_path:\t/data/\r\nobjet: \"é\t\xe2\x82\xac\"\n";
    chmod(file.c_str(), 0640);
    EXPECT_EQ(clean_yaml(dir.path(), file), 0);
    EXPECT_EQ(read_text(file), "working_path: /data/\r\nobjet: \"é \xe2\x82\xac\"\n");
    EXPECT_FALSE(file_exist_flag(dir.file("tempo_config.yaml")));
    // Zero-initialised, so the mode check reads a defined value.
    struct stat info {};
    stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The temporary is made in the first argument's directory, which must end up empty. The working
// directory must hold only the cleaned file.
TEST(CleanYaml, TemporaryDirectoryElsewhereIsLeftClean) {
    TempDir program, work;
    const std::string file = work.file("object.yaml");
    std::ofstream(file) << "a:\t1\n";
    EXPECT_EQ(clean_yaml(program.path() + "/", file), 0);
    EXPECT_EQ(read_text(file), "a: 1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.path()), {}), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 1);
}

// With no tab to replace, the inode stays the same, so no temporary was renamed over the file.
TEST(CleanYaml, FileWithoutTabsIsNotRewritten) {
    TempDir dir;
    const std::string file = dir.file("conf.yaml");
    std::ofstream(file) << "a: 1\n";
    struct stat before {};
    stat(file.c_str(), &before);
    EXPECT_EQ(clean_yaml(dir.path(), file), 0);
    struct stat after {};
    stat(file.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// A missing input returns 1 without stopping, prints only its path and creates no temporary.
TEST(CleanYaml, MissingFilePrintsItsNameOnly) {
    TempDir dir;
    int result = -1;
    auto run = capture([&] { result = clean_yaml(dir.path(), dir.file("none.yaml")); });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(run.stop_status);
    EXPECT_EQ(run.lines, std::vector<std::string>{dir.file("none.yaml")});
    EXPECT_FALSE(file_exist_flag(dir.file("tempo_config.yaml")));
}

// A directory at the temporary's path makes the write fail. The call returns 1 with one line
// naming the file, and both the original text and the blocking directory are left as they were.
TEST(CleanYaml, FailedWriteLeavesTheOriginal) {
    TempDir dir;
    const std::string file = dir.file("conf.yaml");
    std::ofstream(file) << "a:\t1\n";
    std::filesystem::create_directory(dir.file("tempo_config.yaml"));  // the temporary cannot be written
    int result = -1;
    auto run = capture([&] { result = clean_yaml(dir.path(), file); });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(run.stop_status);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_NE(run.lines[0].find(file), std::string::npos);
    EXPECT_EQ(read_text(file), "a:\t1\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("tempo_config.yaml")));
}

}  // namespace
}  // namespace korvane_util
