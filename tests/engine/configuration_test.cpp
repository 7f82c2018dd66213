/*
 * Checks parse_yaml, which turns YAML text into a ConfigValue tree. Two parameterised suites type
 * one scalar under key v, first by the default rules (the YAML 1.2 core schema) and then by
 * ScalarRules::yaml11. Each case is parsed as the one-line document "v: " followed by the scalar,
 * so an empty scalar gives the key v with no value. The plain tests check that lists and maps keep
 * their order, that duplicate keys throw YamlError, and that aliases are copied while
 * self-referencing or exploding aliases throw.
 */
#include "engine/configuration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane {
namespace {

using Kind = ConfigValue::Kind;

// One scalar to type; number is compared only when the value is numeric and finite, and text only
// when the expected kind is Text.
struct ScalarCase {
    const char* yaml;  // the value of key v
    Kind kind;
    double number;     // integer, real or boolean value
    const char* text;  // text value
};

class CoreSchema : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(CoreSchema, TypesScalarsAsYaml12) {
    const ScalarCase& c = GetParam();
    const ConfigValue document = parse_yaml(std::string("v: ") + c.yaml);
    const ConfigValue* v = document.find("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind(), c.kind) << c.yaml;
    // Infinite and NaN expectations skip the value check, since NaN never compares equal to
    // itself, so .NaN and -.inf check only the kind.
    if (c.kind == Kind::Text) {
        EXPECT_EQ(v->as_text(), c.text);
    } else if (v->is_number() && std::isfinite(c.number)) {
        EXPECT_EQ(v->as_number(), c.number);
    }
}

// Under the default rules "-012" is decimal 12, not octal, and "0o17" is octal 15. yes, no, on and
// none stay text, as do 1_000 and 0b101. Quoting or a !!str tag keeps 12, true and null as text.
INSTANTIATE_TEST_SUITE_P(
    Configuration, CoreSchema,
    ::testing::Values(ScalarCase{"12", Kind::Integer, 12, ""}, ScalarCase{"-012", Kind::Integer, -12, ""},
                      ScalarCase{"+5", Kind::Integer, 5, ""}, ScalarCase{"0x1F", Kind::Integer, 31, ""},
                      ScalarCase{"0o17", Kind::Integer, 15, ""}, ScalarCase{"1.5", Kind::Real, 1.5, ""},
                      ScalarCase{"-.5", Kind::Real, -0.5, ""}, ScalarCase{"1e3", Kind::Real, 1000, ""},
                      ScalarCase{"6563.", Kind::Real, 6563, ""},
                      ScalarCase{"-.inf", Kind::Real, -INFINITY, ""}, ScalarCase{".NaN", Kind::Real, NAN, ""},
                      ScalarCase{"true", Kind::Boolean, 1, ""}, ScalarCase{"False", Kind::Boolean, 0, ""},
                      ScalarCase{"~", Kind::Null, 0, ""}, ScalarCase{"", Kind::Null, 0, ""},
                      ScalarCase{"Null", Kind::Null, 0, ""}, ScalarCase{"yes", Kind::Text, 0, "yes"},
                      ScalarCase{"no", Kind::Text, 0, "no"}, ScalarCase{"on", Kind::Text, 0, "on"},
                      ScalarCase{"none", Kind::Text, 0, "none"}, ScalarCase{"1_000", Kind::Text, 0, "1_000"},
                      ScalarCase{"0b101", Kind::Text, 0, "0b101"}, ScalarCase{"'12'", Kind::Text, 0, "12"},
                      ScalarCase{"\"true\"", Kind::Text, 0, "true"},
                      ScalarCase{"!!str 3", Kind::Text, 0, "3"}, ScalarCase{"'null'", Kind::Text, 0, "null"},
                      ScalarCase{"vega star", Kind::Text, 0, "vega star"}));

// The editor reads the same files by the YAML 1.1 rules.
class Yaml11Rules : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(Yaml11Rules, TypesScalarsAsTheEditorReadsThem) {
    const ScalarCase& c = GetParam();
    const ConfigValue document = parse_yaml(std::string("v: ") + c.yaml, ScalarRules::yaml11);
    const ConfigValue* v = document.find("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind(), c.kind) << c.yaml;
    if (c.kind == Kind::Text) {
        EXPECT_EQ(v->as_text(), c.text);
    } else if (v->is_number() && std::isfinite(c.number)) {
        EXPECT_EQ(v->as_number(), c.number) << c.yaml;
    }
}

// Under 1.1 rules "010" is octal 8, while "09" has a non-octal digit and stays text. 0b101 gives 5
// and 1_000 gives 1000 with the underscore ignored. "1e3" without a dot stays text, but "1.0e+3"
// is real. yes, Off and NO are booleans, and None is text.
INSTANTIATE_TEST_SUITE_P(
    Configuration, Yaml11Rules,
    ::testing::Values(ScalarCase{"yes", Kind::Boolean, 1, ""}, ScalarCase{"Off", Kind::Boolean, 0, ""},
                      ScalarCase{"NO", Kind::Boolean, 0, ""}, ScalarCase{"true", Kind::Boolean, 1, ""},
                      ScalarCase{"12", Kind::Integer, 12, ""}, ScalarCase{"-3", Kind::Integer, -3, ""},
                      ScalarCase{"010", Kind::Integer, 8, ""}, ScalarCase{"0b101", Kind::Integer, 5, ""},
                      ScalarCase{"0x1F", Kind::Integer, 31, ""}, ScalarCase{"1_000", Kind::Integer, 1000, ""},
                      ScalarCase{"0", Kind::Integer, 0, ""}, ScalarCase{"1.5", Kind::Real, 1.5, ""},
                      ScalarCase{"6563.", Kind::Real, 6563, ""}, ScalarCase{"-.5", Kind::Real, -0.5, ""},
                      ScalarCase{"1.0e+3", Kind::Real, 1000, ""},
                      ScalarCase{".inf", Kind::Real, INFINITY, ""}, ScalarCase{"1e3", Kind::Text, 0, "1e3"},
                      ScalarCase{"09", Kind::Text, 0, "09"}, ScalarCase{"0o17", Kind::Text, 0, "0o17"},
                      ScalarCase{".", Kind::Text, 0, "."}, ScalarCase{"None", Kind::Text, 0, "None"},
                      ScalarCase{"~", Kind::Null, 0, ""}, ScalarCase{"'yes'", Kind::Text, 0, "yes"},
                      ScalarCase{"Vega-", Kind::Text, 0, "Vega-"}));

// Each flow list item is typed on its own: 3 is integer, 1.5 real and x text. Map entries keep the
// file order b then a, and "yes" under the default rules is text.
TEST(Configuration, NestedListsAndMapsKeepTheirOrder) {
    const ConfigValue document = parse_yaml("zones: [3, 1.5, x]\nobj:\n  b: 1\n  a: [yes]\n");
    const ConfigValue* zones = document.find("zones");
    ASSERT_TRUE(zones && zones->is_list());
    ASSERT_EQ(zones->items().size(), 3u);
    EXPECT_TRUE(zones->items()[0].is_integer());
    EXPECT_TRUE(zones->items()[1].is_real());
    EXPECT_TRUE(zones->items()[2].is_text());
    const ConfigValue* obj = document.find("obj");
    ASSERT_TRUE(obj && obj->is_map());
    EXPECT_EQ(obj->entries()[0].first, "b");
    EXPECT_EQ(obj->entries()[1].first, "a");
    EXPECT_EQ(obj->find("a")->items()[0].as_text(), "yes");
}

// Keys are compared after scalar typing, so a and 'a' clash. The integer 1 and the text '1' are
// different keys, and a and A differ because the comparison is case-sensitive.
TEST(Configuration, DuplicateKeysAreSyntaxErrorsAtAnyDepth) {
    EXPECT_THROW(parse_yaml("a: 1\nb: 2\na: 3\n"), YamlError);
    EXPECT_THROW(parse_yaml("list:\n  - {x: 1, x: 2}\n"), YamlError);
    EXPECT_THROW(parse_yaml("a: 1\n'a': 2\n"), YamlError);
    EXPECT_NO_THROW(parse_yaml("a: 1\nA: 2\n"));    // case matters to YAML; the engine folds later
    EXPECT_NO_THROW(parse_yaml("1: x\n'1': y\n"));  // an integer key and a text key
}

// The alias *band yields a copy of the two-item list under b.
TEST(Configuration, AliasesAreCopiedButLoopsAndExplosionsAreSyntaxErrors) {
    const ConfigValue document = parse_yaml("a: &band [6500, 6700]\nb: *band\n");
    ASSERT_TRUE(document.find("b") && document.find("b")->is_list());
    EXPECT_EQ(document.find("b")->items().size(), 2u);

    // Each level holds ten aliases of the one before: 10^9 values once expanded.
    std::string laughs = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Levels 1 through 8 are appended, so l1 expands to 100 values and l8 to 10^9.
    for (int level = 1; level < 9; ++level) {
        const std::string previous = "*l" + std::to_string(level - 1);
        laughs += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [" + previous;
        for (int i = 1; i < 10; ++i) laughs += ", " + previous;
        laughs += "]\n";
    }
    // The first two texts refer to an anchor from inside its own list or map, which can never
    // finish expanding.
    for (const std::string& text : {std::string("a: &x [*x]\n"), std::string("a: &m {k: *m}\n"), laughs})
        EXPECT_THROW(parse_yaml(text), YamlError) << text;
}

}  // namespace
}  // namespace korvane
