/*
 * Runs the underscore commands of a configuration from a fixed table. Each row gives a key, the
 * kind of each argument, the lines to print and a runner; the runner forwards the checked
 * arguments, with the working path and extension, to a toolkit operation. run_function_commands
 * walks the rows in table order, so when several keys are present the earlier row runs first.
 * check_arguments validates a list before Arguments reads it, which is why the accessors test
 * nothing. A one-shot command, or any command outside a sequence, ends the run with status 0;
 * inside a sequence the chainable commands run in table order.
 */
#include "engine/commands.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_names.h"
#include "engine/formats.h"
#include "toolkit/console.h"
#include "toolkit/image_commands.h"
#include "toolkit/melchiors.h"
#include "toolkit/profile_commands.h"
#include "toolkit/telluric.h"
#include "toolkit/trace_geometry.h"

namespace korvane {

using korvane_util::print_line;
using korvane_util::stop;

namespace {

// What an argument must be. Names (files, header keys) are texts; Number passes a YAML integer
// or real; Integer a YAML integer only; Numeric also a text that reads as a number.
enum class Kind { Name, Number, Integer, Numeric };

// passes checks kind. message is the whole line that stop prints when that check fails, so Name
// arguments leave it empty.
struct Argument {
    Kind kind = Kind::Name;
    std::string_view message = {};  // printed when a Number, Integer or Numeric check fails
};

// The first group always ends the run; the second goes on inside a _begin sequence.
enum class Group { OneShot, Chainable };

// A text that reads whole as a number (blanks around it allowed).
std::optional<double> number_in_text(const std::string& text) {
    // Only spaces and tabs are trimmed; an empty or all-blank text gives no number.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars does not accept a leading '+', so one is stepped over here; a leading '-' is left
    // for from_chars itself.
    if (*begin == '+') ++begin;
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // The whole trimmed text must be consumed: "12abc" stops at 'a' and gives no number, and a
    // value out of double's range gives result_out_of_range.
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The checked argument list of one command.
class Arguments {
public:
    // Holds a reference to the items, not a copy, so the list must outlive the Arguments;
    // run_command builds it from value.items() for a single call.
    explicit Arguments(const std::vector<ConfigValue>& items) : items_(items) {}

    const std::string& name(std::size_t i) const { return items_[i].as_text(); }
    // Dereferences number_in_text without testing it, relying on check_arguments having passed a
    // Numeric text; a Number argument is never a text.
    double number(std::size_t i) const {
        const ConfigValue& v = items_[i];
        return v.is_text() ? *number_in_text(v.as_text()) : v.as_number();
    }
    // as_integer also accepts a boolean as 0 or 1, and the cast narrows the 64-bit value to int.
    int integer(std::size_t i) const { return static_cast<int>(items_[i].as_integer()); }
    const ConfigValue& value(std::size_t i) const { return items_[i]; }

    // The argument as a report line shows it: a text as written, an integer without decimals,
    // a real in its shortest form.
    std::string natural_text(std::size_t i) const {
        const ConfigValue& v = items_[i];
        if (v.is_text()) return v.as_text();
        if (v.is_integer()) return natural(v.as_integer());
        return natural(v.as_number());
    }

private:
    const std::vector<ConfigValue>& items_;
};

// Bundles the run's paths with the checked arguments for a Runner; every member refers into the
// RunContext and Arguments that run_command keeps alive during the call.
struct Call {
    const std::string& path;
    const std::string& extension;
    const std::string& program_directory;  // where the molecular models are
    const Arguments& arguments;
};

using Runner = void (*)(const Call&);

// One table row. key is looked up in the configuration; arguments fixes both the count and the
// kind of each position; group decides whether the run ends after this command. count_name and
// list_name can differ from key so that messages name another command, as _pro_blur3 does with
// _pro_blur2; an empty list_name falls back to key.
struct Command {
    std::string_view key;
    std::string_view count_name;  // in "Number of parameters in {count_name} is incorrect."
    std::string_view list_name;   // in "{list_name} parameter is not a list."
    std::vector<Argument> arguments;
    std::string_view first_line;
    std::string_view report;  // "{i}" stands for argument i in its natural form; empty: no line
    Group group;
    Runner run;
};

// The default Argument is a Name with no message, because names are checked in the second loop of
// check_arguments, which has its own messages.
constexpr Argument kName{};
constexpr Argument kWavelength{Kind::Number, "ERROR: wavelength value is not a number."};
constexpr Argument kBlurWindow{Kind::Integer, "ERROR: sigma value is not an integer."};
constexpr Argument kItemValue{Kind::Number, "ERROR: coordinate value is not a number."};
// Numeric, so a shift may also be written as a quoted number, which number_in_text reads.
constexpr Argument kShiftValue{Kind::Numeric, "ERROR: shift value is not a number."};
constexpr Argument kWave1{Kind::Number, "ERROR: wave1 value is not a number."};
constexpr Argument kWave2{Kind::Number, "ERROR: wave2 value is not a number."};
constexpr Argument kWave3{Kind::Number, "ERROR: wave3 value is not a number."};
constexpr Argument kWave4{Kind::Number, "ERROR: wave4 value is not a number."};
constexpr Argument kWave5{Kind::Number, "ERROR: wave5 value is not a number."};
constexpr Argument kWave6{Kind::Number, "ERROR: wave6 value is not a number."};

// The header value of _img_add_item_float, _int and _str: a real, a truncated integer, or the
// value as written.
korvane_util::FitsValue item_as_real(const Arguments& a) { return a.number(2); }
// Truncates toward zero after number reads the integer or real: 2.9 becomes 2 and -2.9 becomes -2.
korvane_util::FitsValue item_as_integer(const Arguments& a) { return static_cast<std::int64_t>(a.number(2)); }
// Keeps an integer as an integer and turns any other number into a real. The argument is a Number,
// so check_arguments has already refused a text.
korvane_util::FitsValue item_as_written(const Arguments& a) {
    const ConfigValue& v = a.value(2);
    if (v.is_integer()) return static_cast<std::int64_t>(v.as_integer());
    return v.as_number();
}

// The circle through the three points; its radius is what smile_radius takes.
void run_compute_smile(const Call& c) {
    const Arguments& a = c.arguments;
    // The six numbers are passed in list order as x1, y1, x2, y2, x3, y3.
    const korvane_util::SmileCircle circle = korvane_util::compute_smile(
        a.number(0), a.number(1), a.number(2), a.number(3), a.number(4), a.number(5));
    print_line("Smile radius = " + natural(circle.radius) + " (centre: x = " + natural(circle.centre_column) +
               ", y = " + natural(circle.centre_row) + ")");
}

// Runners of the commands shaped (in, number, out) and (in, number, number, out).
using OneNumber = void (*)(const std::string&, const std::string&, double, const std::string&,
                           const std::string&);
using TwoNumbers = void (*)(const std::string&, const std::string&, double, double, const std::string&,
                            const std::string&);

// Instantiated once per toolkit operation, so each row holds a plain function that fits Runner.
// Argument 1 goes through number, so a Numeric text such as "0.5" is converted here.
template <OneNumber operation>
void run_one_number(const Call& c) {
    const Arguments& a = c.arguments;
    operation(c.path, a.name(0), a.number(1), a.name(2), c.extension);
}

// The same for (in, number, number, out); _pro_clean to _pro_clean7, _pro_norm, _pro_norm2 and
// _img_smile all reach their operation through it.
template <TwoNumbers operation>
void run_two_numbers(const Call& c) {
    const Arguments& a = c.arguments;
    operation(c.path, a.name(0), a.number(1), a.number(2), a.name(3), c.extension);
}

void run_div(const Call& c) {
    const Arguments& a = c.arguments;
    korvane_util::pro_div(c.path, a.name(0), a.name(1), a.name(2), c.extension);
}
void run_blur(const Call& c) {
    const Arguments& a = c.arguments;
    // Read with integer, not number, because the window is an Integer argument and a real such as
    // 2.5 was already refused.
    korvane_util::pro_blur(c.path, a.name(0), a.integer(1), a.name(2), c.extension);
}
void run_fit(const Call& c) {
    const Arguments& a = c.arguments;
    korvane_util::pro_fit(c.path, a.name(0), a.number(1), a.number(2), a.number(3), a.number(4), a.name(5),
                          c.extension);
}
void run_fit2(const Call& c) {
    const Arguments& a = c.arguments;
    korvane_util::pro_fit2(c.path, a.name(0), a.number(1), a.number(2), a.number(3), a.number(4), a.number(5),
                           a.name(6), c.extension);
}
void run_fit3(const Call& c) {
    const Arguments& a = c.arguments;
    korvane_util::pro_fit3(c.path, a.name(0), a.number(1), a.number(2), a.number(3), a.number(4), a.number(5),
                           a.number(6), a.name(7), c.extension);
}

// Mean signal, noise and ratio over the band; a band outside the profile ends the run with
// status 1, inside a sequence too.
void run_snr(const Call& c) {
    const Arguments& a = c.arguments;
    const korvane_util::SignalToNoise snr =
        korvane_util::pro_snr(c.path, a.name(0), a.number(1), a.number(2), c.extension);
    // An invalid band ends the run with status 1 before any statistic is printed.
    if (!snr.valid) stop(1, "ERROR: Enable to compute statistic (check wavelength values).");
    print_line("Mean signal : " + fixed(snr.signal, 4));
    print_line("Noise : " + fixed(snr.noise, 5));
    // The ratio is rounded to the nearest integer and printed with no decimals.
    print_line("Signal to Noise Ratio : " + fixed(std::nearbyint(snr.ratio), 0));
}

// The commands in the order they are looked for.
const std::vector<Command>& commands() {
    using namespace korvane_util;
    using enum Group;
    // Argument kinds used only by this table; each is copied into the argument vector of the rows
    // that use it.
    constexpr Argument kThreshold{Kind::Number, "ERROR: Threshold parameter is not a number."};
    constexpr Argument kX1{Kind::Number, "ERROR: X1 parameter is not a number."};
    constexpr Argument kX2{Kind::Number, "ERROR: X2 parameter is not a number."};
    constexpr Argument kCoefficient{Kind::Number, "ERROR: coefficient parameter is not a number."};
    constexpr Argument kOffset{Kind::Number, "ERROR: offset parameter is not a number."};
    constexpr Argument kValue{Kind::Number, "ERROR: value parameter is not a number."};
    constexpr Argument kSigma{Kind::Number, "ERROR: sigma value is not a number."};
    constexpr Argument kStep{Kind::Number, "ERROR: step value is not a number."};
    constexpr Argument kProfileOffset{Kind::Number, "ERROR: offset value is not a number."};
    constexpr Argument kFirstWavelength{Kind::Number, "ERROR: wvavelength value is not a number."};
    constexpr Argument kY0{Kind::Number, "ERROR: y0 value is not a number."};
    constexpr Argument kRadius{Kind::Number, "ERROR: radius value is not a number."};
    constexpr Argument kTelluricCoefficient{Kind::Number, "ERROR: coefficient value is not a number."};
    constexpr Argument kTelluricFlag{Kind::Number, "ERROR: telluric value is not a number."};
    // Argument lists shared by several rows, copied into each of those rows when the table is
    // built.
    const std::vector<Argument> clean = {kName, kWavelength, kWavelength, kName};
    const std::vector<Argument> clean_n = {kName, kFirstWavelength, kWavelength, kName};
    const std::vector<Argument> blur = {kName, kBlurWindow, kName};
    const std::vector<Argument> norm = {kName, kWave1, kWave2, kName};
    const std::vector<Argument> point = {
        {Kind::Number, "ERROR: x1 is not a number."}, {Kind::Number, "ERROR: y1 is not a number."},
        {Kind::Number, "ERROR: x2 is not a number."}, {Kind::Number, "ERROR: y2 is not a number."},
        {Kind::Number, "ERROR: x3 is not a number."}, {Kind::Number, "ERROR: y3 is not a number."}};
    // Built once, on the first call, as a function-local static, and kept for the rest of the run.
    // Every OneShot row comes before every Chainable one, so a present one-shot key runs and ends
    // the run before any chainable key is reached.
    static const std::vector<Command> kTable = {
        {"_img_merge",
         "_img_merge",
         "",
         {kName, kName, kThreshold, kName},
         "Merging...",
         "{0} + {1} -> {3}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_merge(c.path, a.name(0), a.name(1), a.number(2), a.name(3), c.extension);
         }},
        {"_img_make_offset",
         "img_make_offset",
         "",
         {kName, kName},
         "Make offset image...",
         "{0} -> {1}",
         OneShot,
         [](const Call& c) {
             img_make_offset(c.path, c.arguments.name(0), c.arguments.name(1), c.extension);
         }},
        {"_img_add",
         "img_add",
         "",
         {kName, kName, kName},
         "Addition...",
         "{0} + {1} -> {2}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_add(c.path, a.name(0), a.name(1), a.name(2), c.extension);
         }},
        {"_img_sub",
         "img_sub",
         "",
         {kName, kName, kName},
         "Substraction...",
         "{0} - {1} -> {2}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_sub(c.path, a.name(0), a.name(1), a.name(2), c.extension);
         }},
        {"_img_fill",
         "img_fill",
         "",
         {kName, kX1, kX2, kName},
         "Fill...",
         "{0} -> {3}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_fill(c.path, a.name(0), a.number(1), a.number(2), a.name(3), c.extension);
         }},
        {"_img_mult",
         "_img_mult",
         "",
         {kName, kCoefficient, kName},
         "Multiplication...",
         "{0} * {1} -> {2}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_mult(c.path, a.name(0), a.number(1), a.name(2), c.extension);
         }},
        {"_img_offset",
         "_img_offset",
         "",
         {kName, kOffset, kName},
         "Offset...",
         "{0} + {1} -> {2}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_offset(c.path, a.name(0), a.number(1), a.name(2), c.extension);
         }},
        {"_img_uniform",
         "_img_uniform",
         "",
         {kName, kValue, kName},
         "Create uniform image...",
         "{0} + {1} -> {2}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_uniform(c.path, a.name(0), a.number(1), a.name(2), c.extension);
         }},
        {"_img_add_item_float",
         "_img_add_item_float",
         "",
         {kName, kName, kItemValue, kName},
         "Add item...",
         "{0} -> {3}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_add_item(c.path, a.name(0), a.name(1), item_as_real(a), a.name(3), c.extension);
         }},
        {"_img_add_item_int",
         "_img_add_item_int",
         "",
         {kName, kName, kItemValue, kName},
         "Add item...",
         "{0} -> {3}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_add_item(c.path, a.name(0), a.name(1), item_as_integer(a), a.name(3), c.extension);
         }},
        {"_img_add_item_str",
         "_img_add_item_str",
         "",
         {kName, kName, kItemValue, kName},
         "Add item...",
         "{0} -> {3}",
         OneShot,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             img_add_item(c.path, a.name(0), a.name(1), item_as_written(a), a.name(3), c.extension);
         }},
        {"_pro_shift_wave",
         "_pro_shift_wave",
         "",
         {kName, kShiftValue, kName},
         "Spectral shift (wavelength)...",
         "{0} -> {2}",
         OneShot,
         run_one_number<pro_shift_wave>},
        {"_pro_shift_vel",
         "_pro_shift_vel",
         "",
         {kName, kShiftValue, kName},
         "Spectral shift (km/s)...",
         "{0} -> {2}",
         OneShot,
         run_one_number<pro_shift_vel>},
        {"_pro_gauss",
         "_pro_gauss",
         "",
         {kName, kSigma, kName},
         "Gaussian filtering...",
         "{0} -> {2}",
         Chainable,
         run_one_number<pro_gauss>},
        {"_pro_sample",
         "_pro_sample",
         "",
         {kName, kStep, kName},
         "Resampling...",
         "{0} -> {2}",
         Chainable,
         run_one_number<pro_sample>},
        {"_pro_offset",
         "_pro_offset",
         "",
         {kName, kProfileOffset, kName},
         "Offset...",
         "{0} -> {2}",
         Chainable,
         run_one_number<pro_offset>},
        {"_pro_div2",
         "_pro_div2",
         "",
         {kName, kName, kName},
         "Profile divison...",
         "{0} / {1} -> {2}",
         Chainable,
         run_div},
        {"_pro_clean", "_pro_clean", "", clean, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean2", "_pro_clean2", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean3", "_pro_clean3", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean4", "_pro_clean4", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean5", "_pro_clean5", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean6", "_pro_clean6", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_clean7", "_pro_clean7", "", clean_n, "Clean profile...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_clean>},
        {"_pro_blur", "_pro_blur", "", blur, "Blur filtering...", "{0} -> {2}", Chainable, run_blur},
        {"_pro_div",
         "_pro_div",
         "",
         {kName, kName, kName},
         "Profile divison...",
         "{0} / {1} -> {2}",
         Chainable,
         run_div},
        {"_pro_blur2", "_pro_blur2", "", blur, "Blur filtering...", "{0} -> {2}", Chainable, run_blur},
        {"_pro_blur3", "_pro_blur2", "_pro_blur2", blur, "Blur filtering...", "{0} -> {2}", Chainable,
         run_blur},
        {"_pro_norm", "_pro_norm", "", norm, "Normalize...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_norm>},
        {"_pro_norm2", "_pro_norm", "_pro_norm", norm, "Normalize...", "{0} -> {3}", Chainable,
         run_two_numbers<pro_norm>},
        {"_img_smile",
         "_img_smile",
         "",
         {kName, kY0, kRadius, kName},
         "Smile...",
         "{0} -> {3}",
         Chainable,
         run_two_numbers<img_smile>},
        {"_pro_fit",
         "_pro_fit",
         "",
         {kName, kWave1, kWave2, kWave3, kWave4, kName},
         "Fit profile...",
         "{0} -> {5}",
         Chainable,
         run_fit},
        {"_pro_fit2",
         "_pro_fit2",
         "",
         {kName, kWave1, kWave2, kWave3, kWave4, kWave5, kName},
         "Fit profile...",
         "{0} -> {6}",
         Chainable,
         run_fit2},
        {"_pro_fit3",
         "_pro_fit3",
         "",
         {kName, kWave1, kWave2, kWave3, kWave4, kWave5, kWave6, kName},
         "Fit profile...",
         "{0} -> {7}",
         Chainable,
         run_fit3},
        // Crossed on purpose: the command _pro_telluric2 is the manual removal (pro_telluric) and
        // _pro_telluric the automatic one (pro_telluric2).
        {"_pro_telluric2",
         "_pro_telluric2",
         "_pro_telluric3",
         {kName, kTelluricCoefficient, kSigma, kName, kName},
         "Tellutic removing (manual)...",
         "{3} -> {4}",
         Chainable,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             pro_telluric(c.path, a.name(0), a.number(1), a.number(2), a.name(3), a.name(4), c.extension);
         }},
        {"_pro_telluric",
         "_pro_telluric",
         "",
         {kName, kName, kName},
         "Telluric removing (automatic)...",
         "{1} -> {2}",
         Chainable,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             // Argument 0 is a model name that molecular_model_file turns into a path under the
             // program directory, rather than a file of the working directory; it still has to
             // pass the directory-part check as a name.
             pro_telluric2(c.path, molecular_model_file(c.program_directory, a.name(0)), a.name(1), a.name(2),
                           c.extension);
         }},
        {"_pro_snr",
         "_pro_snr",
         "",
         {kName, kWavelength, kWavelength},
         "Noise calculation...",
         "",
         Chainable,
         run_snr},
        {"_pro_conv_melchiors",
         "_pro_conv_melchiors",
         "",
         {kName, kName, kTelluricFlag},
         "Convert MELCHIORS fits file...",
         "{0} -> {1}",
         Chainable,
         [](const Call& c) {
             const Arguments& a = c.arguments;
             // The telluric flag is a Number truncated to int, so 1.7 passes as 1.
             convert_spec_MELCHIORS(c.path, a.name(0), a.name(1), static_cast<int>(a.number(2)), c.extension);
         }},
        {"_img_compute_smile", "_img_compute_smile", "", point, "Compute smile...", "", Chainable,
         run_compute_smile},
    };
    return kTable;
}

// Number accepts integers and reals and Integer accepts integers only; Numeric also accepts a text
// in which number_in_text finds a number.
bool passes(const Argument& argument, const ConfigValue& value) {
    switch (argument.kind) {
        case Kind::Name:
            return value.is_text();
        case Kind::Number:
            return value.is_number();
        case Kind::Integer:
            return value.is_integer();
        case Kind::Numeric:
            return value.is_number() || (value.is_text() && number_in_text(value.as_text()));
    }
    // Reached by no Kind listed above; it keeps every path returning a value.
    return false;
}

// The list, count and number checks, then the file-name checks (a name that is not a text
// cannot name a file).
void check_arguments(const Command& command, const ConfigValue& value) {
    // The list message uses list_name when one is set, and the key otherwise.
    const std::string list_name(command.list_name.empty() ? command.key : command.list_name);
    if (!value.is_list()) stop(1, "CONFIGURATION ERROR: " + list_name + " parameter is not a list.");
    const std::vector<ConfigValue>& items = value.items();
    // The count is checked before the kinds, so the loops below never index past
    // command.arguments.
    if (items.size() != command.arguments.size())
        stop(1, "ERROR: Number of parameters in " + std::string(command.count_name) + " is incorrect.");
    // First pass: every non-name position in list order, so the message printed is the one for the
    // first position that fails.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Argument& argument = command.arguments[i];
        if (argument.kind != Kind::Name && !passes(argument, items[i])) stop(1, argument.message);
    }
    // Second pass, reached only once all the number checks pass: a name position that holds a
    // number or a list is reported by its 1-based position.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (command.arguments[i].kind != Kind::Name) continue;
        if (!items[i].is_text())
            stop(1, "CONFIGURATION ERROR: argument " + std::to_string(i + 1) + " of " +
                        std::string(command.key) + " is not a text (a file name or a header key).");
        // A command reads and writes only files of the working directory.
        const std::string& text = items[i].as_text();
        // ".." is refused on its own as well as any name that has_directory_part flags.
        if (has_directory_part(text) || text == "..")
            stop(1, {"CONFIGURATION ERROR: argument " + std::to_string(i + 1) + " of " +
                         std::string(command.key) + " (" + text + ") has a directory part.",
                     "(names are files of the working directory)"});
    }
}

// The report form with each "{i}" replaced by argument i.
std::string report_line(std::string_view form, const Arguments& arguments) {
    // Each '{' is read up to the next '}', and the digits between them become an argument index:
    // "{0} / {1} -> {2}" with a, b, c gives "a / b -> c". Every form in the table closes its
    // braces and uses indexes within its row's argument count.
    std::string line;
    for (std::size_t at = 0; at < form.size(); ++at) {
        if (form[at] == '{') {
            const std::size_t close = form.find('}', at);
            line += arguments.natural_text(
                static_cast<std::size_t>(std::stoi(std::string(form.substr(at + 1, close - at - 1)))));
            // Jumps to the '}', so the loop's ++at resumes just after it.
            at = close;
        } else {
            line += form[at];
        }
    }
    return line;
}

// Stops with status 0 and no lines to print; run_command_line returns that status as a normal end.
[[noreturn]] void end_of_commands() { stop(0, std::initializer_list<std::string_view>{}); }

void run_command(const RunContext& context, const Command& command, const ConfigValue& value) {
    // Checks come first, so the Arguments accessors can read values without testing their kinds.
    check_arguments(command, value);
    const Arguments arguments(value.items());
    // The first line is printed before the operation and the report after it, so a stop inside the
    // operation leaves only the first line.
    print_line(command.first_line);
    command.run(Call{context.working_path, context.extension, context.program_directory, arguments});
    if (!command.report.empty()) print_line(report_line(command.report, arguments));
}

}  // namespace

// Without context.function_sequence only the first present row runs; with it every present
// chainable row runs in table order. When no key is present, nothing runs and only _end can stop
// the run.
void run_function_commands(RunContext& context) {
    for (const Command& command : commands()) {
        const ConfigValue* value = context.configuration.find(command.key);
        if (!value) continue;
        run_command(context, command, *value);
        // A one-shot command always ends the run; outside a sequence every command does, so at
        // most one runs.
        if (command.group == Group::OneShot || !context.function_sequence) end_of_commands();
    }
    // After a sequence, _end stops the run with status 0; without _end the function returns and
    // the caller goes on.
    if (context.configuration.find("_end")) end_of_commands();
}

}  // namespace korvane
