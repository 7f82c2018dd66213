/*
 * Checks FitsHeader's card list. set replaces the value and comment of an existing key in place or
 * appends a new key, remove deletes a key, and the typed getters return an empty result for a
 * value of another kind. A real with no fraction also reads as an integer.
 */
#include "toolkit/fits_header.h"

#include <gtest/gtest.h>

namespace korvane_util {

TEST(FitsHeader, SetReplacesInPlaceAndAppendsNewKeys) {
    FitsHeader header;
    header.set("CRVAL1", 6500.0);
    header.set("OBJECT", std::string("Vega"));
    header.set("CRVAL1", std::int64_t{6501}, "first wavelength");
    ASSERT_EQ(header.cards().size(), 2u);
    EXPECT_EQ(header.cards()[0].key, "CRVAL1");
    EXPECT_EQ(header.get_int("CRVAL1"), 6501);
    EXPECT_EQ(header.get_real("CRVAL1"), 6501.0);
    EXPECT_EQ(header.cards()[0].comment, "first wavelength");
    EXPECT_EQ(header.get_text("OBJECT"), "Vega");
    // A text value gives an empty get_real, not a conversion.
    EXPECT_FALSE(header.get_real("OBJECT"));
    header.remove("CRVAL1");
    EXPECT_FALSE(header.has("CRVAL1"));
}

TEST(FitsHeader, IntegralRealReadsAsInteger) {
    FitsHeader header;
    header.set("NAXIS1", 100.0);
    header.set("CDELT1", 0.5);
    EXPECT_EQ(header.get_int("NAXIS1"), 100);
    EXPECT_FALSE(header.get_int("CDELT1"));
}

}  // namespace korvane_util
