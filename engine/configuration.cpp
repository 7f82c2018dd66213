/*
 * Turns YAML text into ConfigValue trees and loads the run's configuration. yaml-cpp parses the
 * text in load_node, then convert walks the node graph: it types each plain scalar through
 * plain_scalar by the chosen ScalarRules, keeps quoted scalars as text, refuses non-scalar and
 * duplicate keys, and bounds depth and node count. load_configuration uses these steps in order.
 * It reads the file, parses it and stops on a syntax error, an empty or non-map document or a
 * non-text top-level key. Last, it lower-cases the top-level keys into the context.
 */
#include "engine/configuration.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <utility>

#include "toolkit/console.h"
#include "toolkit/file_checks.h"

namespace korvane {

namespace {

// Message templates. naming_file and check_top_level_keys replace {file}, {key} and {line} before
// the message is printed.
constexpr const char* kParseError = "CONFIGURATION FILE: Error while parsing configuration file: ";
constexpr const char* kEmpty = "CONFIGURATION ERROR: The configuration file {file} is empty.";
constexpr const char* kNotMap =
    "CONFIGURATION ERROR: The configuration file {file} is not a list of key: value lines.";
constexpr const char* kKeyNotText =
    "CONFIGURATION ERROR: Parameter name {key} at line {line} is not a string.";

std::string position(const YAML::Mark& mark) {
    return "Line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) + ": ";
}

// Core-schema integer: a decimal number with an optional sign, or an unsigned 0o octal or 0x
// hexadecimal number. from_chars accepts neither '+' nor a base prefix, so skip steps past them; a
// '-' is left for from_chars, which accepts it for a signed type. Examples: "0o17" gives base 8,
// skip 2, value 15; "+42" gives skip 1, value 42; "017" is decimal 17. The text must not be empty,
// because s[0] is read.
std::optional<ConfigValue> core_integer(std::string_view text) {
    static const std::regex kDecimal("[-+]?[0-9]+"), kOctal("0o[0-7]+"), kHexadecimal("0x[0-9a-fA-F]+");
    const std::string s(text);
    int base = 10;
    std::size_t skip = s[0] == '+' ? 1 : 0;
    if (std::regex_match(s, kOctal)) {
        base = 8;
        skip = 2;
    } else if (std::regex_match(s, kHexadecimal)) {
        base = 16;
        skip = 2;
    } else if (!std::regex_match(s, kDecimal)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(s.data() + skip, s.data() + s.size(), value, base);
    // The regexes have already checked the digits, so from_chars fails here only on range, and
    // such a value falls through to strtod.
    if (error == std::errc()) return ConfigValue::integer(value);
    return ConfigValue::real(std::strtod(s.c_str(), nullptr));  // beyond 64 bits: kept as a real
}

// Core-schema real: digits with an optional point and exponent (".5", "2.", "1e5"), a signed
// infinity, or NaN. In plain_scalar core_integer runs first, so integer spellings never reach this
// function; yaml11_real also calls it for the inf and nan spellings.
std::optional<ConfigValue> core_real(std::string_view text) {
    static const std::regex kNumber(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
    static const std::regex kInfinity(R"([-+]?\.(inf|Inf|INF))"), kNan(R"(\.(nan|NaN|NAN))");
    const std::string s(text);
    if (std::regex_match(s, kNumber)) return ConfigValue::real(std::strtod(s.c_str(), nullptr));
    // Only the leading sign decides between the two infinities; the NaN pattern takes no sign.
    if (std::regex_match(s, kInfinity))
        return ConfigValue::real(s[0] == '-' ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity());
    if (std::regex_match(s, kNan)) return ConfigValue::real(std::numeric_limits<double>::quiet_NaN());
    return std::nullopt;
}

// YAML 1.1 integers: binary, octal (a leading 0), decimal and hexadecimal, with "_" as a digit
// separator.
std::optional<ConfigValue> yaml11_integer(std::string_view text) {
    // The patterns are matched on the text with its underscores, and the parse runs on digits,
    // which has them removed. Binary and hexadecimal are tried before octal, and octal needs a
    // digit after its leading 0, so "0" alone is decimal zero while "010" is octal 8.
    static const std::regex kBinary("[-+]?0b[01_]+"), kOctal("[-+]?0[0-7_]+"),
        kDecimal("[-+]?(0|[1-9][0-9_]*)"), kHexadecimal("[-+]?0x[0-9a-fA-F_]+");
    std::string digits;
    for (char c : text)
        if (c != '_') digits += c;
    const std::string s(text);
    // The sign is taken off before the text is parsed into an unsigned magnitude and is put back
    // afterwards, so skip counts the sign plus the prefix. Example: "-0x1_F" has digits "-0x1F",
    // skip 1 + 2 = 3, magnitude 31, value -31.
    const bool negative = digits[0] == '-';
    std::size_t skip = (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
    int base = 10;
    if (std::regex_match(s, kBinary)) {
        base = 2;
        skip += 2;
    } else if (std::regex_match(s, kHexadecimal)) {
        base = 16;
        skip += 2;
    } else if (std::regex_match(s, kOctal)) {
        base = 8;
        skip += 1;
    } else if (!std::regex_match(s, kDecimal)) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data() + skip, digits.data() + digits.size(), magnitude, base);
    // A magnitude above the int64 maximum, or too long for 64 bits, is kept as a signed real. This
    // includes -9223372036854775808, whose magnitude is one above the maximum.
    if (error != std::errc() ||
        magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return ConfigValue::real(negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude));
    const auto value = static_cast<std::int64_t>(magnitude);
    return ConfigValue::integer(negative ? -value : value);
}

// YAML 1.1 real: a decimal point is required, underscores are allowed and dropped, and an exponent
// must carry its sign. The inf and nan spellings are handed to core_real. Both parts of kNumber
// may be empty, so the digit check keeps "." and "-." from counting as reals. Example: "1_000.5"
// becomes 1000.5.
std::optional<ConfigValue> yaml11_real(std::string_view text) {
    static const std::regex kNumber(R"([-+]?([0-9][0-9_]*)?\.[0-9_]*([eE][-+][0-9]+)?)");
    static const std::regex kSpecial(R"([-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))");
    const std::string s(text);
    if (std::regex_match(s, kSpecial)) return core_real(text);
    if (!std::regex_match(s, kNumber) || s.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    std::string digits;
    for (char c : s)
        if (c != '_') digits += c;
    return ConfigValue::real(std::strtod(digits.c_str(), nullptr));
}

// yaml-cpp tags a quoted scalar that has no explicit tag "!", and an explicit !!str tag shows as
// the full tag. Either way the scalar is text, whatever it spells.
bool is_quoted(const YAML::Node& node) { return node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str"; }

// A null node gives Null before its tag is looked at.
ConfigValue scalar(const YAML::Node& node, ScalarRules rules) {
    if (node.IsNull()) return ConfigValue();
    return is_quoted(node) ? ConfigValue::text(node.Scalar()) : plain_scalar(node.Scalar(), rules);
}

// Aliases make a parsed document a graph rather than a tree: an alias inside its own anchor loops
// back to it, and aliases of aliases multiply. The tree built from it is therefore bounded in depth
// and in size, and a document beyond either bound is a syntax error instead of an endless descent
// or an exhausted memory. Both bounds are far above what a configuration or observation file holds.
constexpr int kMaxDepth = 100;
constexpr std::size_t kMaxValues = 100000;
constexpr const char* kTooDeep = "values nested more than 100 levels deep";
constexpr const char* kTooMany = "more than 100000 values";

// Shared by every convert call on one document. depth is the current nesting, and values counts
// each node visited, so a node reached through several aliases is counted at each use.
struct Bounds {
    int depth = 0;
    std::size_t values = 0;
    ScalarRules rules = ScalarRules::core;
};

ConfigValue convert(const YAML::Node& node, Bounds& bounds);

// Only list items and map values go one level deeper. depth is restored only on a normal return; a
// throw ends the whole conversion.
ConfigValue convert_below(const YAML::Node& node, Bounds& bounds) {
    if (++bounds.depth > kMaxDepth) throw YamlError(position(node.Mark()) + kTooDeep);
    ConfigValue value = convert(node, bounds);
    --bounds.depth;
    return value;
}

// The node is counted before it is examined, so the bound also holds for aliases that revisit the
// same node.
ConfigValue convert(const YAML::Node& node, Bounds& bounds) {
    if (++bounds.values > kMaxValues) throw YamlError(position(node.Mark()) + kTooMany);
    switch (node.Type()) {
        case YAML::NodeType::Sequence: {
            std::vector<ConfigValue> items;
            for (const YAML::Node& item : node) items.push_back(convert_below(item, bounds));
            return ConfigValue::list(std::move(items));
        }
        case YAML::NodeType::Map: {
            std::vector<ConfigValue::Entry> entries;
            // Keys compare by typed kind plus written text. A plain 1 (integer) and a quoted "1"
            // (text) are two keys, two plain 1s are a duplicate, and true and True count as two
            // keys. The entry itself stores only the written text.
            std::set<std::pair<ConfigValue::Kind, std::string>> seen;  // equal keys: same kind and text
            for (auto it = node.begin(); it != node.end(); ++it) {
                const YAML::Node key = it->first;
                // Map and list keys are refused; a null key is allowed.
                if (!key.IsScalar() && !key.IsNull())
                    throw YamlError(position(key.Mark()) + "a key must be a single value");
                if (!seen.insert({scalar(key, bounds.rules).kind(), key.Scalar()}).second)
                    throw YamlError(position(key.Mark()) + "duplicate key " + key.Scalar());
                entries.emplace_back(key.Scalar(), convert_below(it->second, bounds));
            }
            return ConfigValue::map(std::move(entries));
        }
        case YAML::NodeType::Scalar:
        case YAML::NodeType::Null:
            return scalar(node, bounds.rules);
        // Any Undefined node falls through to Null.
        case YAML::NodeType::Undefined:
            break;
    }
    return ConfigValue();
}

ConfigValue convert(const YAML::Node& node, ScalarRules rules = ScalarRules::core) {
    Bounds bounds;
    bounds.rules = rules;
    return convert(node, bounds);
}

// Parser errors are rethrown as YamlError with their position, so callers catch a single type.
YAML::Node load_node(const std::string& text) {
    try {
        return YAML::Load(text);
    } catch (const YAML::ParserException& error) {
        throw YamlError(position(error.mark) + error.msg);
    }
}

// Each char is converted through unsigned char, so bytes above 127 are valid arguments to
// std::tolower.
std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Top-level keys in lower case; a later key replaces the value of an earlier one in its place.
ConfigValue lower_case_keys(const ConfigValue& map) {
    // Example: Working_Path: a followed by working_path: b gives one entry, working_path: b, in
    // the first key's place. Each key is searched for linearly among the entries kept so far.
    std::vector<ConfigValue::Entry> entries;
    for (const auto& [key, value] : map.entries()) {
        std::string lower = lower_case(key);
        auto same =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == lower; });
        if (same != entries.end())
            same->second = value;
        else
            entries.emplace_back(std::move(lower), value);
    }
    return ConfigValue::map(std::move(entries));
}

void check_top_level_keys(const YAML::Node& document) {
    for (auto it = document.begin(); it != document.end(); ++it) {
        const YAML::Node key = it->first;
        if (scalar(key, ScalarRules::core).is_text()) continue;
        std::string line = kKeyNotText;
        line.replace(line.find("{key}"), 5, key.IsNull() ? "null" : key.Scalar());
        line.replace(line.find("{line}"), 6, std::to_string(key.Mark().line + 1));
        korvane_util::stop(1, line);
    }
}

// Replaces the first {file}; each template used here holds one.
std::string naming_file(std::string message, const std::string& file) {
    return message.replace(message.find("{file}"), 6, file);
}

// Reads the whole file as bytes with its line ends untouched; finish_target later saves this copy
// beside each target's outputs.
std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The order of the tests matters: null spellings, then true/false under either rule set, then the
// YAML 1.1 words, then integer before real, so "10" is an integer and "10.0" a real; anything left
// is text. Example: "017" is decimal 17 under core but octal 15 under yaml11, and "0o17" is 15
// under core but text under yaml11.
ConfigValue plain_scalar(std::string_view text, ScalarRules rules) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL")
        return ConfigValue();
    static const std::set<std::string_view> kYes11{"yes", "Yes", "YES", "on", "On", "ON"},
        kNo11{"no", "No", "NO", "off", "Off", "OFF"};
    if (text == "true" || text == "True" || text == "TRUE") return ConfigValue::boolean(true);
    if (text == "false" || text == "False" || text == "FALSE") return ConfigValue::boolean(false);
    if (rules == ScalarRules::yaml11) {
        if (kYes11.contains(text)) return ConfigValue::boolean(true);
        if (kNo11.contains(text)) return ConfigValue::boolean(false);
        if (auto integer = yaml11_integer(text)) return *integer;
        if (auto real = yaml11_real(text)) return *real;
        return ConfigValue::text(std::string(text));
    }
    if (auto integer = core_integer(text)) return *integer;
    if (auto real = core_real(text)) return *real;
    return ConfigValue::text(std::string(text));
}

ConfigValue parse_yaml(const std::string& text, ScalarRules rules) { return convert(load_node(text), rules); }

// Stops before reading when the file is missing. The raw text is stored before parsing, so the
// saved copy is the file as read.
void load_configuration(RunContext& context) {
    korvane_util::file_exist(context.configuration_file);
    context.configuration_text = read_text(context.configuration_file);
    YAML::Node document;
    ConfigValue parsed;
    try {
        document = load_node(context.configuration_text);
        // Converted with the core rules; the document node is kept for the key check further down.
        parsed = convert(document);
    } catch (const YamlError& error) {
        korvane_util::stop(1, {kParseError + context.configuration_file, error.what()});
    }
    // An empty file and a bare {} both count as empty, and this is reported before the not-a-map
    // case. A scalar or list at the top level is not a map.
    if (parsed.is_null() || (parsed.is_map() && parsed.entries().empty()))
        korvane_util::stop(1, naming_file(kEmpty, context.configuration_file));
    if (!parsed.is_map()) korvane_util::stop(1, naming_file(kNotMap, context.configuration_file));
    // Runs only after the map check, because it iterates the document as a map.
    check_top_level_keys(document);
    context.configuration = lower_case_keys(parsed);
}

}  // namespace korvane
