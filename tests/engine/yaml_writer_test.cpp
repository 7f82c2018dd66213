#include "engine/yaml_writer.h"

#include <gtest/gtest.h>

#include "engine/configuration.h"

namespace korvane {
namespace {

// Texts that would read back as something else are quoted, the others written plain; reals keep
// a decimal point; what is written reads back, by the YAML 1.1 rules, as the same value.
TEST(BlockYaml, QuotesOnlyWhatNeedsIt) {
    const ConfigValue value = ConfigValue::map(
        {{"yes",
          ConfigValue::list({ConfigValue::text("yes"), ConfigValue::text("12"), ConfigValue::text(""),
                             ConfigValue::text("a: b"), ConfigValue::text("it's"), ConfigValue::text("- x"),
                             ConfigValue::text("Vega-"), ConfigValue::real(1e-5), ConfigValue::real(2.0),
                             ConfigValue::boolean(false), ConfigValue()})},
         {"site", ConfigValue::map({{"lat", ConfigValue::real(45.5)}, {"zones", ConfigValue::list({})}})}});
    const std::string text = block_yaml(value);
    EXPECT_EQ(text,
              "'yes':\n- 'yes'\n- '12'\n- ''\n- 'a: b'\n- it's\n- '- x'\n- Vega-\n- 1.0e-05\n"
              "- 2.0\n- false\n- null\nsite:\n  lat: 45.5\n  zones: []\n");
    const ConfigValue back = parse_yaml(text, ScalarRules::yaml11);
    EXPECT_EQ(back.entries()[0].first, "yes");
    EXPECT_EQ(back.entries()[0].second.items()[1].as_text(), "12");
    EXPECT_EQ(back.entries()[0].second.items()[7].as_number(), 1e-5);
}

}  // namespace
}  // namespace korvane
