// Hostile inputs: what a camera, a script or a crash leaves in a working directory, and
// configurations typed by hand. The program runs as a child process on a small night of its own
// in a fresh directory; every row spoils one thing of that night and must end with status 1 and
// a message naming the file or key at fault, never with a crash or a hang, with every file that
// was there before left byte-identical and nothing written outside the working directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using korvane_test::TempDir;

// ---- FITS files written byte by byte, so that any of them can be spoiled ---------------------

// A header card, its value right-aligned in columns 11 to 30 as FITS fixed format has it.
std::string card(const std::string& key, const std::string& value) {
    // The key is padded to eight columns and "= " follows, so the value field starts at column 11;
    // a value of up to 20 characters ends at column 30, while a longer one gets no padding and
    // runs past it.
    std::string record = key;
    record.resize(8, ' ');
    record += "= " + std::string(20 - std::min<std::size_t>(20, value.size()), ' ') + value;
    // Every card is exactly 80 characters; a longer text would be cut at 80.
    record.resize(80, ' ');
    return record;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Pixel of the small star night: a trace around row rows/2 on a faint sky, with a few absorption
// lines along the columns.
double star_pixel(std::size_t row, std::size_t column, std::size_t rows) {
    const double y = static_cast<double>(row) - static_cast<double>(rows) / 2.0;
    const double x = static_cast<double>(column);
    // Halves the light once every 37 columns: fmod(x, 37) is 18 in the middle of each period, so
    // column 18 gives 1 - 0.5 = 0.5, while column 0 gives exp(-40.5), making the factor almost 1.
    const double line = 1.0 - 0.5 * std::exp(-std::pow(std::fmod(x, 37.0) - 18.0, 2) / 8.0);
    // Sky of 200 plus a Gaussian trace on row rows/2 (y = 0), peaking at 5200 and falling to about
    // 200 + 5000·e^-2 ≈ 877 four rows away, well inside the int16 range.
    return 200.0 + 5000.0 * line * std::exp(-y * y / 8.0);
}

// Describes one image for fits_bytes; the default is a 200×64 16-bit image carrying exposure and
// time cards and the star pattern, and each case changes a single field.
struct FitsLayout {
    std::vector<long> axes = {200, 64};  // NAXIS1 (columns) first
    // 16 writes int16 samples; any other value makes fits_bytes write 32-bit floats.
    int bitpix = 16;
    // Cards placed after the axis cards; with_cards replaces the whole list.
    std::vector<std::string> cards = {card("EXPTIME", "60.0"),
                                      card("DATE-OBS", quoted("2026-12-14T22:30:00"))};
    // Called as pixel(row, column, rows); filled() swaps it to plant special values.
    std::function<double(std::size_t, std::size_t, std::size_t)> pixel = star_pixel;
};

std::string header_block(const FitsLayout& layout) {
    // The mandatory cards come first in the FITS order SIMPLE, BITPIX, NAXIS, NAXISn, followed by
    // the layout's own cards.
    std::string text = card("SIMPLE", "T") + card("BITPIX", std::to_string(layout.bitpix)) +
                       card("NAXIS", std::to_string(layout.axes.size()));
    for (std::size_t i = 0; i < layout.axes.size(); ++i)
        text += card("NAXIS" + std::to_string(i + 1), std::to_string(layout.axes[i]));
    for (const std::string& c : layout.cards) text += c;
    text += std::string("END").append(77, ' ');
    // Pads with spaces to whole 2880-byte FITS blocks; the default header has seven cards plus
    // END, 640 bytes, rounded up to 2880.
    text.resize((text.size() + 2879) / 2880 * 2880, ' ');
    return text;
}

template <class T>
void append_big_endian(std::string& out, T value) {
    // bit_cast gives the bytes in memory order; a little-endian host reverses them so the file
    // holds the most significant byte first, as FITS data require.
    auto bits = std::bit_cast<std::array<char, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::little) std::reverse(bits.begin(), bits.end());
    out.append(bits.data(), bits.size());
}

std::string fits_bytes(const FitsLayout& layout) {
    std::string text = header_block(layout);
    std::size_t planes = 1;
    // Axes beyond the second multiply into planes, so {200, 64, 3} writes three full 200×64 images
    // one after another.
    for (std::size_t i = 2; i < layout.axes.size(); ++i) planes *= static_cast<std::size_t>(layout.axes[i]);
    const std::size_t columns = layout.axes.empty() ? 0 : static_cast<std::size_t>(layout.axes[0]);
    const std::size_t rows = layout.axes.size() < 2 ? 1 : static_cast<std::size_t>(layout.axes[1]);
    // A single axis is written as one row; with no axis at all only the header is returned,
    // without a data block.
    if (layout.axes.empty()) return text;
    for (std::size_t p = 0; p < planes; ++p)
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c) {
                // Every plane gets the same pixel values; planes are not told apart.
                const double v = layout.pixel(r, c, rows);
                // Clamping to the int16 range before the cast keeps the conversion defined for
                // bright or negative values.
                if (layout.bitpix == 16)
                    append_big_endian(text, static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
                else  // -32, or a wrong BITPIX over float data
                    append_big_endian(text, static_cast<float>(v));
            }
    // Data are padded with zero bytes to a block boundary: the default 25600 data bytes (200 × 64
    // × 2) become 25920, nine blocks.
    text.resize((text.size() + 2879) / 2880 * 2880, '\0');
    return text;
}

// ---- the night --------------------------------------------------------------------------------

// One entry of the observation file: twelve positional values as YAML texts.
std::string entry(const std::vector<std::string>& values) {
    std::string line = "[";
    // Values are joined with ", " exactly as given, so quotes inside them reach the YAML text
    // unchanged; {"2", "x"} gives "[2, x]".
    for (std::size_t i = 0; i < values.size(); ++i) line += (i ? ", " : "") + values[i];
    return line + "]";
}

// The unspoiled entry: catalogue name, base name "star-" and count 2 (star-1.fits and
// star-2.fits), then names and numbers left at "none" and 0. The rows below put flat names at 5
// with 6, an offset at 9 with 10 and a transmission at 11.
const std::vector<std::string> kStarEntry = {"\"star\"", "\"star-\"", "2", "\"none\"", "0", "\"none\"",
                                             "0",        "\"none\"",  "0", "\"none\"", "0", "\"none\""};

// Takes the list by value so kStarEntry stays untouched, and nesting two calls spoils two
// positions; position must be below the list's size, as operator[] does no check.
std::vector<std::string> with(std::vector<std::string> values, std::size_t position,
                              const std::string& value) {
    values[position] = value;
    return values;
}

// A root directory holding the program's view (_configuration/hostile.yaml), the working
// directory work/ with two star images and its observation file, a master directory and, beside
// them, a valid series outside1.fits, outside2.fits that no run may read or touch.
class Night {
public:
    Night() {
        fs::create_directories(root_.file("_configuration"));
        fs::create_directories(work());
        fs::create_directories(root_.file("master"));
        // Values are YAML texts written verbatim, so paths carry their own double quotes and a
        // trailing slash. bin_size and sky are given here because removing them makes the program
        // size zones itself, which TooSmallForAutomaticZones expects to fail on these 64-row
        // images.
        configuration_ = {{"working_path", quoted_path(work() + "/")},
                          {"master_path", quoted_path(root_.file("master") + "/")},
                          {"calib_mode", "1"},
                          {"line_type", "\"none\""},
                          {"calib_coef", "[0.5, 6500.0]"},
                          {"xlimit", "[20, 180]"},
                          {"bin_size", "8"},
                          {"sky", "[20, 10, 10, 20]"}};
        observations_ = "\"star\": " + entry(kStarEntry) + "\n";
        // All images share the default layout, so the two star frames form a series of one size;
        // outside1 and outside2 sit in the root beside work/, as targets for names that try to
        // leave it, and master/__flat.fits is read only when an entry names __flat.
        images_["work/star-1.fits"] = fits_bytes(FitsLayout{});
        images_["work/star-2.fits"] = fits_bytes(FitsLayout{});
        images_["outside1.fits"] = fits_bytes(FitsLayout{});
        images_["outside2.fits"] = fits_bytes(FitsLayout{});
        images_["master/__flat.fits"] = fits_bytes(FitsLayout{});
    }

    std::string work() const { return root_.file("work"); }
    std::string root() const { return root_.path(); }

    // Replaces the value in place, keeping the key order, or appends a new key at the end, so each
    // key appears once.
    void set(const std::string& key, const std::string& value) {
        for (auto& [k, v] : configuration_)
            if (k == key) {
                v = value;
                return;
            }
        configuration_.emplace_back(key, value);
    }
    // Removes every entry with that key; a key that is not there is no error.
    void remove(const std::string& key) {
        std::erase_if(configuration_, [&](const auto& kv) { return kv.first == key; });
    }
    // A non-empty text replaces the whole key list when written; the empty default keeps the list.
    void set_configuration_text(std::string text) { configuration_text_ = std::move(text); }
    void set_observations(std::string text) { observations_ = std::move(text); }
    void set_entry(const std::vector<std::string>& values) {
        observations_ = "\"star\": " + entry(values) + "\n";
    }
    // A file relative to the root, written as given (an empty text makes a zero-length file).
    void put(const std::string& name, std::string bytes) { images_[name] = std::move(bytes); }
    void put_image(const std::string& name, const FitsLayout& layout) { images_[name] = fits_bytes(layout); }
    // Both star images.
    void put_series(const FitsLayout& layout) {
        put_image("work/star-1.fits", layout);
        put_image("work/star-2.fits", layout);
    }

    void write() const {
        // A non-empty raw text wins; otherwise each key becomes one "key: value" line, in list
        // order.
        std::string text = configuration_text_;
        if (text.empty())
            for (const auto& [k, v] : configuration_) text += k + ": " + v + "\n";
        write_file(root_.file("_configuration/hostile.yaml"), text);
        write_file(work() + "/object.yaml", observations_);
        // Images are written last, in map order; an empty byte string yields a zero-length file.
        for (const auto& [name, bytes] : images_) write_file(root_.file(name), bytes);
    }

private:
    static std::string quoted_path(const std::string& path) { return "\"" + path + "\""; }
    // Opens in binary mode and truncates; the temporary stream closes at the end of the statement,
    // so the bytes are flushed before the next file is written.
    static void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    TempDir root_;
    // A vector, not a map, so the keys are written in the order they were set.
    std::vector<std::pair<std::string, std::string>> configuration_;
    std::string configuration_text_;
    std::string observations_;
    // Path relative to the root mapped to content; a later put to the same name replaces the
    // default image.
    std::map<std::string, std::string> images_;
};

// ---- running the program ---------------------------------------------------------------------

struct Outcome {
    bool exited = false;  // false: killed by a signal (a crash) or by the hang guard
    // The exit code when the child exited, otherwise -1.
    int status = -1;
    // The terminating signal, or 0 when the child exited.
    int signal = 0;
    // The guard's note, if any, followed by everything the program printed on stdout and stderr.
    std::string output;
};

// A file that cannot be opened gives an empty string, since the failed stream yields no
// characters.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `korvane hostile` from the night's root. A run still going after the guard's limit is a
// hang: it is killed and reported as such (the limit is far above any run of this small night).
Outcome run_program(const Night& night) {
    // Written in the root, outside work/; snapshot() skips it by name.
    const std::string output = night.root() + "/output.txt";
    const pid_t child = fork();
    if (child == 0) {
        // 126 marks a failure to set up the child and 127 a failed exec, so neither can pass for
        // the program's own status 1.
        if (chdir(night.root().c_str()) != 0) _exit(126);
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        // stderr goes to the same file, so error lines and normal lines appear in one stream, in
        // order.
        if (!out || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
        const std::string program = std::string(KORVANE_BIN_DIR) + "/korvane";
        execl(program.c_str(), "korvane", "hostile", static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    // 6000 polls of 50 ms give the run about five minutes.
    constexpr int kGuardPolls = 6000;  // 50 ms each
    int polls = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (++polls == kGuardPolls) {
            kill(child, SIGKILL);
            // Reaping the killed child gives a status that reads as signalled and leaves no
            // zombie.
            waitpid(child, &status, 0);
            // Set before the file's content is appended, so the note leads the output.
            outcome.output = "(hung: killed by the guard)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After a guard kill WIFEXITED is false and the signal is SIGKILL, so the test's first
    // assertion fails and shows the hang note.
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.output += read_file(output);
    return outcome;
}

// The printed lines from the first error line on.
std::string error_message(const std::string& output) {
    // A prefix counts only at the start of a line; the same words inside a line are ignored.
    constexpr const char* kStarts[] = {"ERROR: ", "CONFIGURATION ERROR: ", "CONFIGURATION FILE: ",
                                       "BATCH FILE ERROR: ", "Error while parsing "};
    // Steps from one line start to the next through find('\n') + 1; an output ending in '\n' ends
    // the loop when line reaches its size.
    for (std::size_t line = 0; line < output.size(); line = output.find('\n', line) + 1) {
        for (const char* start : kStarts)
            if (output.compare(line, std::strlen(start), start) == 0) return output.substr(line);
        // Without this break a last line lacking '\n' would make the step npos + 1, which wraps to
        // 0 and restarts the scan endlessly.
        if (output.find('\n', line) == std::string::npos) break;
    }
    // Empty when no line starts with a prefix, so the test's fragment and "End." checks both fail.
    return {};
}

// Every file under the root with its content, the run's own output excepted.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    // Keys are paths relative to the root, such as work/star-1.fits, the same form Night uses;
    // output.txt is left out because run_program writes it itself.
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file() && item.path().filename() != "output.txt")
            files[fs::relative(item.path(), root).string()] = read_file(item.path().string());
    return files;
}

// ---- the table -------------------------------------------------------------------------------

struct HostileCase {
    // Also used as the test's name suffix, so it must be a valid gtest name and unique within its
    // group.
    const char* name;
    // Applied to a fresh Night before anything is written.
    std::function<void(Night&)> spoil;
    std::string fragment;  // part of the printed output that names the file or key at fault
};

// gtest finds this overload by argument lookup and prints just the name, instead of the bytes of
// the function object.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, StopsWithStatusOneNamingTheFaultAndLeavesEveryFileAsItWas) {
    const HostileCase& c = GetParam();
    Night night;
    // Spoil first, then write, then snapshot, so the snapshot holds exactly the files the run
    // starts from.
    c.spoil(night);
    night.write();
    const auto before = snapshot(night.root());
    const Outcome outcome = run_program(night);
    // Stops on a signal or a hang, since the output of a killed run cannot be judged as a message.
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    const std::string message = error_message(outcome.output);
    EXPECT_NE(message.find(c.fragment), std::string::npos)
        << "expected an error message naming \"" << c.fragment << "\"\n"
        << outcome.output;
    // The output must close with an "End." line right after the message.
    EXPECT_TRUE(message.ends_with("\nEnd.\n")) << outcome.output;
    const auto after = snapshot(night.root());
    // Every file present before the run, the work/ images included, must still exist with the same
    // bytes.
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        EXPECT_TRUE(found != after.end() && found->second == bytes) << name << " changed or removed";
    }
    // A new file is allowed only when its relative name starts with "work/"; rfind(work, 0) == 0
    // is a prefix test, and files that existed before were already compared above.
    const std::string work = fs::relative(night.work(), night.root()).string() + "/";
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name) || name.rfind(work, 0) == 0)
            << name << " written outside the working directory";
}

// Relative to the root, the form put() takes.
const std::string kStar1 = "work/star-1.fits";

// Replaces all extra cards, so a case lists every card it keeps, as ExposureText repeats DATE-OBS.
FitsLayout with_cards(std::vector<std::string> cards) {
    FitsLayout layout;
    layout.cards = std::move(cards);
    return layout;
}

// Two axes, columns first as NAXIS1.
FitsLayout sized(long columns, long rows) {
    FitsLayout layout;
    layout.axes = {columns, rows};
    return layout;
}

// Any number of axes, including none or three.
FitsLayout with_axes(std::vector<long> axes) {
    FitsLayout layout;
    layout.axes = std::move(axes);
    return layout;
}

// Float data let NaN and infinity reach the file; the value lands on the middle row, the trace's
// peak, at every seventh column from 3 (3, 10, 17, ...).
FitsLayout filled(double value) {
    FitsLayout layout;
    layout.bitpix = -32;
    layout.pixel = [value](std::size_t r, std::size_t c, std::size_t rows) {
        return (r == rows / 2 && c % 7 == 3) ? value : star_pixel(r, c, rows);
    };
    return layout;
}

// Cuts a whole file to size bytes: 1000 ends inside the first 2880-byte header block, and 2880 +
// 4000 keeps the header and 4000 of the 25600 data bytes.
std::string truncated(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Each row changes one key or replaces the whole configuration text; the fragment is the key's
// name, or hostile.yaml when the text is not a map of keys.
INSTANTIATE_TEST_SUITE_P(
    Configuration, HostileInput,
    ::testing::Values(
        HostileCase{"ListAtTopLevel", [](Night& n) { n.set_configuration_text("- calib_mode\n- 1\n"); },
                    "hostile.yaml"},
        HostileCase{"TextAtTopLevel", [](Night& n) { n.set_configuration_text("just some words\n"); },
                    "hostile.yaml"},
        HostileCase{"DeepNesting",
                    [](Night& n) {
                        // A hundred thousand nested brackets; the run must report the file instead
                        // of crashing on the depth.
                        n.set_configuration_text("calib_mode: " + std::string(100000, '[') +
                                                 std::string(100000, ']') + "\n");
                    },
                    "hostile.yaml"},
        HostileCase{"HugeBinSize", [](Night& n) { n.set("bin_size", "99999999999999999999999"); },
                    "bin_size"},
        HostileCase{"HugeSky", [](Night& n) { n.set("sky", "[1e300, 2, 3, 1e300]"); }, "sky"},
        HostileCase{"BinSizeTallerThanImage", [](Night& n) { n.set("bin_size", "2000000000"); }, "bin_size"},
        HostileCase{"PosyFixedBelowImage", [](Night& n) { n.set("posy", "64"); }, "posy"},
        HostileCase{"PosySearchAtTheEdge", [](Night& n) { n.set("posy", "-2"); }, "posy"},
        HostileCase{"PosyBelowImage", [](Night& n) { n.set("posy", "-9000000"); }, "posy"},
        HostileCase{"SkyNotANumber", [](Night& n) { n.set("sky", "[.nan, 10, 10, 20]"); }, "sky"},
        HostileCase{"XlimitNotANumber", [](Night& n) { n.set("xlimit", "[.nan, 180]"); }, "xlimit"},
        HostileCase{"PosyExcludeInfinite", [](Night& n) { n.set("posy_exclude", "[.inf, 5]"); },
                    "posy_exclude"},
        HostileCase{"BinSizeNegative", [](Night& n) { n.set("bin_size", "-5"); }, "bin_size"},
        HostileCase{"XlimitText", [](Night& n) { n.set("xlimit", "[a, b]"); }, "xlimit"},
        HostileCase{"SkyTexts", [](Night& n) { n.set("sky", "[a, b, c, d]"); }, "sky"},
        HostileCase{"CalibCoefNested", [](Night& n) { n.set("calib_coef", "[[0.5], 6500]"); }, "calib_coef"},
        HostileCase{"CropWaveMap", [](Night& n) { n.set("crop_wave", "{a: 1}"); }, "crop_wave"},
        HostileCase{"CropWaveTexts", [](Night& n) { n.set("crop_wave", "[a, b]"); }, "crop_wave"},
        HostileCase{"NormWaveTexts", [](Night& n) { n.set("norm_wave", "[a, b]"); }, "norm_wave"},
        HostileCase{"NormWaveShort", [](Night& n) { n.set("norm_wave", "[6550]"); }, "norm_wave"},
        HostileCase{"CleanWaveTexts", [](Night& n) { n.set("clean_wave", "[a]"); }, "clean_wave"},
        HostileCase{"CleanWideTexts",
                    [](Night& n) {
                        // clean_wave gets a valid value first, so the expected message names
                        // clean_wide alone.
                        n.set("clean_wave", "[6550]");
                        n.set("clean_wide", "[a]");
                    },
                    "clean_wide"},
        HostileCase{"PosyExcludeTexts", [](Night& n) { n.set("posy_exclude", "[a, b]"); }, "posy_exclude"},
        HostileCase{"CorrAtmo2Texts", [](Night& n) { n.set("corr_atmo2", "[a, b]"); }, "corr_atmo2"},
        HostileCase{"BatchNameOutside", [](Night& n) { n.set("batch_name", "\"../object\""); },
                    "batch_name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows spoil work/object.yaml: its syntax, the shape of the star entry, or a name in it that
// points outside work/; path rows expect the spoiled name itself in the message.
INSTANTIATE_TEST_SUITE_P(
    ObservationFile, HostileInput,
    ::testing::Values(
        HostileCase{"ListAtTopLevel", [](Night& n) { n.set_observations("- star\n- 1\n"); }, "object.yaml"},
        HostileCase{"Unparsable", [](Night& n) { n.set_observations("star: [\"star\", \"star-\", 2\n"); },
                    "object.yaml"},
        HostileCase{"DeepNesting",
                    [](Night& n) {
                        // The same depth as the configuration row, here in the observation file.
                        n.set_observations("star: " + std::string(100000, '[') + std::string(100000, ']') +
                                           "\n");
                    },
                    "object.yaml"},
        HostileCase{"CountHuge", [](Night& n) { n.set_entry(with(kStarEntry, 2, "9223372036854775807")); },
                    "star-3.fits"},
        HostileCase{"CountNegative", [](Night& n) { n.set_entry(with(kStarEntry, 2, "-2")); },
                    "object number"},
        HostileCase{"EntryIsMap", [](Night& n) { n.set_observations("star: {name: star, count: 2}\n"); },
                    "star object"},
        HostileCase{"EntryIsText", [](Night& n) { n.set_observations("star: \"star- 2 none\"\n"); },
                    "star object"},
        HostileCase{"BaseNameIsList", [](Night& n) { n.set_entry(with(kStarEntry, 1, "[star-]")); },
                    "object name"},
        HostileCase{"CountIsText", [](Night& n) { n.set_entry(with(kStarEntry, 2, "two")); },
                    "object number"},
        HostileCase{"BaseNameGoesUp", [](Night& n) { n.set_entry(with(kStarEntry, 1, "\"../outside\"")); },
                    "../outside"},
        HostileCase{"BaseNameAbsolute",
                    [](Night& n) { n.set_entry(with(kStarEntry, 1, "\"" + n.root() + "/outside\"")); },
                    "/outside"},
        HostileCase{"FlatGoesUp",
                    [](Night& n) { n.set_entry(with(with(kStarEntry, 5, "\"../outside1\""), 6, "0")); },
                    "../outside1"},
        HostileCase{"MasterGoesUp",
                    [](Night& n) { n.set_entry(with(with(kStarEntry, 5, "\"__../outside1\""), 6, "0")); },
                    "__../outside1"},
        HostileCase{"TransmissionGoesUp",
                    [](Night& n) { n.set_entry(with(kStarEntry, 11, "\"../outside1\"")); }, "../outside1"},
        HostileCase{"CatalogueNameGoesUp",
                    [](Night& n) { n.set_entry(with(kStarEntry, 0, "\"../../star\"")); }, "../../star"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows spoil star-1.fits, the second image or a master file; most expect the file's name, the rest
// the key whose value does not fit the image.
INSTANTIATE_TEST_SUITE_P(
    Images, HostileInput,
    ::testing::Values(
        HostileCase{"ZeroLength", [](Night& n) { n.put(kStar1, ""); }, "star-1.fits"},
        HostileCase{"NotFits", [](Night& n) { n.put(kStar1, "this is a text file, not an image\n"); },
                    "star-1.fits"},
        HostileCase{"HalfHeader", [](Night& n) { n.put(kStar1, truncated(fits_bytes(FitsLayout{}), 1000)); },
                    "star-1.fits"},
        HostileCase{"DataCut",
                    [](Night& n) { n.put(kStar1, truncated(fits_bytes(FitsLayout{}), 2880 + 4000)); },
                    "star-1.fits"},
        HostileCase{"HeaderDeclaresHugeImage",
                    [](Night& n) {
                        // Only the header, declaring 100000 × 100000 16-bit pixels (20 GB) with no
                        // data behind it.
                        n.put(kStar1, header_block(with_axes({100000, 100000})));
                    },
                    "star-1.fits"},
        HostileCase{"OneAxis", [](Night& n) { n.put_image(kStar1, with_axes({200})); }, "star-1.fits"},
        HostileCase{"NoAxis", [](Night& n) { n.put_image(kStar1, with_axes({})); }, "star-1.fits"},
        HostileCase{"Cube",
                    [](Night& n) {
                        // NAXIS3 = 2 yields three axes and two planes of data; the run must stop
                        // rather than pick one plane.
                        n.put_image(kStar1, with_axes({200, 64, 2}));
                    },
                    "star-1.fits"},
        HostileCase{"Colour",
                    [](Night& n) {
                        n.put_image(kStar1, with_axes({200, 64, 3}));
                    },
                    "star-1.fits"},
        HostileCase{"WrongBitpix",
                    [](Night& n) {
                        FitsLayout layout;
                        // 12 is not a FITS BITPIX value; fits_bytes writes float data under it.
                        layout.bitpix = 12;
                        n.put_image(kStar1, layout);
                    },
                    "star-1.fits"},
        HostileCase{"NaNPixels", [](Night& n) { n.put_image(kStar1, filled(std::nan(""))); }, "star-1.fits"},
        HostileCase{"InfinitePixels",
                    [](Night& n) { n.put_image(kStar1, filled(std::numeric_limits<double>::infinity())); },
                    "star-1.fits"},
        HostileCase{"OnePixel", [](Night& n) { n.put_series(sized(1, 1)); }, "star-1.fits"},
        HostileCase{"NarrowerThanXlimit", [](Night& n) { n.put_series(sized(100, 64)); }, "xlimit"},
        HostileCase{"TooFewRowsForZones", [](Night& n) { n.put_series(sized(200, 6)); }, "star-1.fits"},
        HostileCase{"LampLineAtTheEdge",
                    [](Night& n) {
                        // The first line sits at column 3, at the image edge; the other keys give
                        // a consistent two-line, first-order fit, so the message is expected to
                        // name line_pos, and positions 3 and 4 reuse the star images as the lamp
                        // series.
                        n.set("calib_mode", "0");
                        n.set("line_type", "\"external\"");
                        n.set("poly_order", "1");
                        n.set("line_pos", "[3, 150]");
                        n.set("wavelength", "[6500.0, 6575.0]");
                        n.set_entry(with(with(kStarEntry, 3, "\"star-\""), 4, "2"));
                    },
                    "line_pos"},
        HostileCase{"TooSmallForAutomaticZones",
                    [](Night& n) {
                        // With both keys gone the program must choose zones itself, which the
                        // 64-row images do not allow.
                        n.remove("bin_size");
                        n.remove("sky");
                    },
                    "bin_size"},
        HostileCase{"SeriesOfTwoSizes", [](Night& n) { n.put_image("work/star-2.fits", sized(200, 40)); },
                    "star-2.fits"},
        HostileCase{"ExposureText",
                    [](Night& n) {
                        // DATE-OBS is repeated because with_cards replaces all cards, so only
                        // EXPTIME is spoiled.
                        n.put_image(kStar1, with_cards({card("EXPTIME", quoted("sixty")),
                                                        card("DATE-OBS", quoted("2026-12-14T22:30:00"))}));
                    },
                    "star-1.fits"},
        HostileCase{"NoExposure",
                    [](Night& n) {
                        // EXPTIME is left out entirely.
                        n.put_image(kStar1, with_cards({card("DATE-OBS", quoted("2026-12-14T22:30:00"))}));
                    },
                    "star-1.fits"},
        HostileCase{"DateWords",
                    [](Night& n) {
                        // Only DATE-OBS is spoiled, with a text that reads as no date.
                        n.put_image(kStar1, with_cards({card("EXPTIME", "60.0"),
                                                        card("DATE-OBS", quoted("yesterday"))}));
                    },
                    "DATE-OBS"},
        HostileCase{"DateMonthThirteen",
                    [](Night& n) {
                        // Every field after the year is out of range.
                        n.put_image(kStar1, with_cards({card("EXPTIME", "60.0"),
                                                        card("DATE-OBS", quoted("2026-13-45T99:99:99"))}));
                    },
                    "DATE-OBS"},
        HostileCase{"MasterFlatOtherSize",
                    [](Night& n) {
                        // Positions 5 and 6 name the flat __flat with count 0, and
                        // master/__flat.fits is made 150 columns wide against the 200 of the star
                        // images.
                        n.set_entry(with(with(kStarEntry, 5, "\"__flat\""), 6, "0"));
                        n.put_image("master/__flat.fits", sized(150, 64));
                    },
                    "__flat.fits"},
        HostileCase{"MasterOffsetEmpty",
                    [](Night& n) {
                        // Positions 9 and 10 name the offset __bias, and master/__bias.fits is
                        // written with zero length.
                        n.set_entry(with(with(kStarEntry, 9, "\"__bias\""), 10, "0"));
                        n.put("master/__bias.fits", "");
                    },
                    "__bias.fits"},
        HostileCase{"TransmissionIsImage", [](Night& n) { n.set_entry(with(kStarEntry, 11, "\"star-1\"")); },
                    "star-1.fits"}),
    [](const auto& info) { return std::string(info.param.name); });

// Crashes, hangs and wrong answers found on the readers that the fuzz programs drive (tools/fuzz); the
// header declaring a huge image is in the Images group.
std::string alias_explosion() {
    // Level 0 has ten items and each of the eight further levels lists ten aliases of the level
    // before, so expanding l8 yields 10^9 items from a text of a few hundred bytes.
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int level = 1; level < 9; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [" + previous;
        for (int i = 1; i < 10; ++i) text += ", " + previous;
        text += "]\n";
    }
    return text;
}

// Three wavelength and position pairs, so the degree given in poly_order is tested against what
// three points allow.
void points_mode(Night& n, const std::string& poly_order) {
    n.set("calib_mode", "-4");
    n.set("wavelength", "[6506.53, 6532.88, 6598.95]");
    n.set("line_pos", "[237, 450, 980]");
    n.set("poly_order", poly_order);
}

// DegreeBeyondInt uses 2^32 + 2, which reads as 2 if cut to 32 bits; the message must name
// poly_order instead of fitting degree 2. AliasInsideItsAnchor makes sky an alias of itself.
INSTANTIATE_TEST_SUITE_P(
    FuzzFindings, HostileInput,
    ::testing::Values(
        HostileCase{"AliasInsideItsAnchor", [](Night& n) { n.set("sky", "&loop [*loop]"); }, "hostile.yaml"},
        HostileCase{"AliasesOfAliases", [](Night& n) { n.set_configuration_text(alias_explosion()); },
                    "hostile.yaml"},
        HostileCase{"DegreeAboveTheLines", [](Night& n) { points_mode(n, "100000000"); }, "degree 100000000"},
        HostileCase{"DegreeBeyondInt", [](Night& n) { points_mode(n, "4294967298"); }, "poly_order"},
        HostileCase{"HeaderAxesOverflow",
                    [](Night& n) {
                        // Each axis is 4e18, so the pixel count times two bytes overflows 64 bits;
                        // header_block is used because fits_bytes would try to write those pixels,
                        // and one zero block follows so the file is not merely short.
                        n.put(kStar1, header_block(with_axes({4000000000000000000, 4000000000000000000})) +
                                          std::string(2880, '\0'));
                    },
                    "star-1.fits"}),
    [](const auto& info) { return std::string(info.param.name); });

// The night itself reduces: each row above fails because of what it spoils.
TEST(HostileInputNight, UnspoiledNightReduces) {
    Night night;
    night.write();
    // Run under the same guard, so a hang fails the assertion on exited.
    const Outcome outcome = run_program(night);
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The normal closing line, unlike the "End." line that closes the error path.
    EXPECT_NE(outcome.output.find("End of the processing."), std::string::npos) << outcome.output;
}

}  // namespace
