// FITS files exchanged with astropy: what astropy writes loads with its physical values and
// header, and what the system writes astropy reads back with the same data, cards and types.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/python_oracle.h"
#include "tests/support/temp_dir.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace korvane_util {
namespace {

using korvane_test::python_values;
using korvane_test::run_python;
using korvane_test::TempDir;

// Cuts the text at each '\n' and keeps only the lines that end with one, so "a|1|\nb|2|" gives
// just "a|1|". Python's print ends every line with a newline, so no card line of the output is
// lost.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// One line per card: keyword|value|comment, as astropy sees them.
const char* kPrintCards = R"(
for card in fits.getheader(name).cards:
    print(f"{card.keyword}|{card.value}|{card.comment}")
)";

// astropy stores unsigned 16-bit data as signed 16-bit with BZERO 32768. The loader must undo that
// offset: a raw -32768 becomes 0, and a raw 32767 becomes 65535.
TEST(FitsOracle, AstropyCameraImageLoadsWithPhysicalValues) {
    TempDir dir;
    run_python(
        "import numpy as np\nfrom astropy.io import fits\n"
        "data = np.array([[0, 1, 32767], [32768, 40000, 65535]], dtype=np.uint16)\n"
        "hdu = fits.PrimaryHDU(data)\nhdu.header['EXPTIME'] = (30.0, 'seconds')\n"
        "hdu.writeto('" +
        dir.file("cam.fits") + "')\n");
    auto [image, header] = load_fits_image(dir.file("cam"), ".fits");
    ASSERT_EQ(image.rows(), 2u);
    ASSERT_EQ(image.columns(), 3u);
    EXPECT_EQ(image.values(), (std::vector<double>{0, 1, 32767, 32768, 40000, 65535}));
    // 0 minus 65535 gives -65535 only if the pixels are doubles rather than wrapped 16-bit
    // integers.
    EXPECT_EQ(image(0, 0) - image(1, 2), -65535.0);
    // The header keeps the cards as stored, BITPIX 16 and BZERO 32768, while the pixel values are
    // already physical.
    EXPECT_EQ(header.get_int("BITPIX"), 16);
    EXPECT_EQ(header.get_int("BZERO"), 32768);
    EXPECT_EQ(header.get_real("EXPTIME"), 30.0);
}

// Loads a scaled 16-bit file full of card kinds (quoted string, logical, COMMENT, HISTORY,
// HIERARCH, exponent value) and saves it again. It then checks that astropy reads the same cards
// from both files, apart from the structural ones.
TEST(FitsOracle, ImageWrittenBackKeepsAstropyCardsAndTheirText) {
    TempDir dir;
    const std::string in = dir.file("in.fits");
    const std::string out = dir.file("out");
    // The file is scaled with BZERO 1000 and BSCALE 2, so the loader must apply both to reach the
    // physical values. The splice at the end replaces exactly the 80 bytes of the GAIN card with a
    // card padded to 80, which keeps every later card aligned.
    run_python(
        "import numpy as np\nfrom astropy.io import fits\n"
        "data = (np.arange(12, dtype=np.int16) * 100 - 300).reshape(3, 4)\n"
        "hdu = fits.PrimaryHDU(data)\nh = hdu.header\n"
        "h['OBJECT'] = (\"Vega's field\", 'target')\nh['EXPTIME'] = 30.0\n"
        "h['DATE-OBS'] = '2024-05-01T22:10:00.5'\nh['FLAG'] = False\n"
        "h.add_comment('a comment')\nh.add_history('a history line')\n"
        "h['HIERARCH ESO DET CHIP TEMP'] = -110.5\n"
        "h['CCD-TEMP'] = 1.5e-3\n"
        "hdu.scale('int16', bzero=1000, bscale=2)\n"
        "hdu.writeto('" +
        in +
        "')\n"
        // A value text astropy never produces by itself, to check it is written back as is.
        "with fits.open('" +
        in +
        "', mode='update') as f:\n"
        "    f[0].header.set('GAIN', 1.50, 'e/ADU')\n"
        "raw = open('" +
        in +
        "', 'rb').read()\n"
        "i = raw.index(b'GAIN    =')\n"
        "card = b'GAIN    =             1.5000E0 / e/ADU'.ljust(80)\n"
        "open('" +
        in + "', 'wb').write(raw[:i] + card + raw[i + 80:])\n");
    // The output name has no extension, so the saved file is read back below as out + ".fits".
    auto [image, header] = load_fits_image(dir.file("in"), ".fits");
    save_fits_image(out, image, header, ".fits");

    const std::string source = "from astropy.io import fits\nimport numpy as np\n";
    // Both headers go through the same astropy card printer, so the comparison is on how astropy
    // reads the cards, not on raw bytes.
    const std::string before = run_python(source + "name = '" + in + "'\n" + kPrintCards);
    const std::string after = run_python(source + "name = '" + out + ".fits'\n" + kPrintCards);
    std::vector<std::string> expected = split_lines(before), written = split_lines(after);
    // Without this guard, two empty lists would compare equal and the test would pass on nothing.
    ASSERT_FALSE(expected.empty());
    // Structural cards follow the data; BZERO/BSCALE no longer scale anything.
    for (std::string& line : expected) {
        // rfind(prefix, 0) == 0 is a starts-with test. Saved data are single-precision floats, so
        // BITPIX must become -32, and BZERO and BSCALE must hold the neutral values 0 and 1.
        if (line.rfind("BITPIX|", 0) == 0) line = "BITPIX|-32|array data type";
        if (line.rfind("BZERO|", 0) == 0) line = "BZERO|0|";
        if (line.rfind("BSCALE|", 0) == 0) line = "BSCALE|1|";
    }
    // EXTEND is removed only from the expected list, so the written header must not carry an
    // EXTEND card at all.
    std::erase_if(expected, [](const std::string& line) { return line.rfind("EXTEND|", 0) == 0; });
    for (std::string& line : written) {
        // Position 7 is just past "BITPIX|", so this finds the bar after the value. For example,
        // "BITPIX|-32|x" becomes "BITPIX|-32|array data type": the value is still compared, but
        // the comment is not.
        if (line.rfind("BITPIX|", 0) == 0) line = line.substr(0, line.find('|', 7)) + "|array data type";
        // BZERO and BSCALE keep keyword and value up to the last bar and lose their comment, so
        // only the values 0 and 1 are checked.
        if (line.rfind("BZERO|", 0) == 0 || line.rfind("BSCALE|", 0) == 0)
            line = line.substr(0, line.rfind('|') + 1);
    }
    EXPECT_EQ(written, expected) << after;

    // Checks four flags in the saved file: BITPIX, a float32 data type, data equal to astropy's
    // physical values of the source, and the raw GAIN value text present byte for byte.
    const std::vector<double> same = python_values(
        source + "a = fits.getdata('" + in +
        "').astype(np.float64)\n"
        "hdu = fits.open('" +
        out +
        ".fits')[0]\nb = hdu.data\n"
        "print(int(hdu.header['BITPIX']), int(b.dtype.str[1:] == 'f4'), int(np.array_equal(a, b)))\n"
        "print(int(b'1.5000E0 / e/ADU' in open('" +
        out + ".fits', 'rb').read()))\n");
    // The values are -32 for BITPIX, then three ones for float32, equal data and the kept GAIN
    // text.
    EXPECT_EQ(same, (std::vector<double>{-32, 1, 1, 1}));
}

// Writes a single-precision profile and a double-precision response with a wavelength axis, then
// reads both through astropy.
TEST(FitsOracle, ProfileAndResponseReadByAstropy) {
    TempDir dir;
    // The values 1/3 and 1e30 do not survive a cast to float32 unchanged. That is why the profile
    // is compared with d.astype(float32), while the response must match d exactly.
    const std::vector<double> data{1.0 / 3.0, 2.5, -7.25, 1e30};
    save_spec_fits(dir.file("p.fits"), data, minimal_profile_header(data.size(), 6500.0, 0.5));
    const std::vector<double> wavelengths{4000.0, 4000.5, 4001.0, 4001.5};
    save_response_fits(dir.path(), "_rep.fits", wavelengths, data);

    const std::string cards =
        run_python("from astropy.io import fits\nname = '" + dir.file("p.fits") + "'\n" + kPrintCards);
    std::vector<std::string> keys;
    // The keyword is the text before the first bar of each card line.
    for (const std::string& line : split_lines(cards)) keys.push_back(line.substr(0, line.find('|')));
    // The profile header must hold exactly these cards, in this order, and no others.
    EXPECT_EQ(keys, (std::vector<std::string>{"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "CRVAL1", "CDELT1",
                                              "BZERO", "BSCALE", "EXPTIME"}));
    const std::vector<double> read = python_values(
        "import numpy as np\nfrom astropy.io import fits\n"
        "p = fits.open('" +
        dir.file("p.fits") + "')[0]\nr = fits.open('" + dir.file("_rep.fits") +
        "')[0]\n"
        "d = np.array(" +
        korvane_test::python_list(data) +
        ")\n"
        "print(p.header['BITPIX'], int(p.data.dtype.str[1:] == 'f4'), int(np.array_equal(p.data, "
        "d.astype(np.float32))))\n"
        "print(r.header['BITPIX'], int(r.data.dtype.str[1:] == 'f8'), int(np.array_equal(r.data, d)))\n"
        "print(int(r.header['CTYPE1'] == 'WAVELENGTH'), int(r.header['CUNIT1'] == 'Angstrom'))\n"
        "print(r.header['CRVAL1'], r.header['CDELT1'], r.header['CRPIX1'])\n");
    // Expected: the profile gives -32, 1, 1 and the response gives -64, 1, 1. Then come the two
    // axis-label flags, and finally CRVAL1 = 4000 (the first wavelength), CDELT1 = 0.5 (the step)
    // and CRPIX1 = 1.
    EXPECT_EQ(read, (std::vector<double>{-32, 1, 1, -64, 1, 1, 1, 1, 4000.0, 0.5, 1}));
}

// Compares wavelength_axis with astropy's WCS over five pixels. The cases cover no CRPIX1, CRPIX1
// = 1, a fractional CRPIX1 with a negative step, and a missing CRVAL1.
TEST(FitsOracle, WorldCoordinateReadingAgreesWithAstropyWcs) {
    struct Case {
        std::vector<std::pair<const char*, double>> cards;
    };
    const std::vector<Case> cases{{{{"CRVAL1", 6500.0}, {"CDELT1", 0.5}}},
                                  {{{"CRVAL1", 6500.0}, {"CDELT1", 0.5}, {"CRPIX1", 1.0}}},
                                  {{{"CRVAL1", 3800.25}, {"CDELT1", -0.1}, {"CRPIX1", 12.5}}},
                                  {{{"CDELT1", 2.0}}}};
    for (const Case& c : cases) {
        FitsHeader header;
        std::string python =
            "from astropy.wcs import WCS\nfrom astropy.io import fits\nh = fits.Header()\n"
            "h['NAXIS'] = 1\nh['NAXIS1'] = 5\n";
        for (auto [key, value] : c.cards) {
            header.set(key, value);
            // Indexing python_list({value}) with [0] writes the double with the same text the list
            // form uses, so both sides see the identical value.
            python += std::string("h['") + key + "'] = " + korvane_test::python_list({value}) + "[0]\n";
        }
        // Origin 0 maps axis index i to FITS pixel i + 1. For CRVAL1 3800.25, CDELT1 -0.1 and
        // CRPIX1 12.5, index 0 gives 3800.25 + (1 - 12.5) * -0.1 = 3801.4.
        python += "for v in WCS(h).all_pix2world(list(range(5)), 0)[0]: print(repr(float(v)))\n";
        const std::vector<double> expected = python_values(python);
        const std::vector<double> axis = wavelength_axis(header, 5);
        ASSERT_EQ(axis.size(), expected.size());
        for (std::size_t i = 0; i < axis.size(); ++i) EXPECT_NEAR(axis[i], expected[i], 1e-9) << python;
    }
}

TEST(FitsOracle, CameraImageWrittenBySystemReadByAstropy) {
    TempDir dir;
    Image image(2, 2);
    image.values() = {-3.0, 12.4, 40000.6, 1e6};
    save_fits_image_uint16(dir.file("cam.fits"), image, FitsHeader{});
    const std::vector<double> read = python_values(
        "import numpy as np\nfrom astropy.io import fits\nhdu = fits.open('" + dir.file("cam.fits") +
        "')[0]\n"
        "print(hdu.header['BITPIX'], hdu.header['BZERO'], int(hdu.data.dtype == np.uint16))\n"
        "print(*hdu.data.ravel())\n");
    // astropy must see BITPIX 16 with BZERO 32768 and hand back uint16 data. After the three
    // header values come the four pixels in row-major order.
    EXPECT_EQ(read, (std::vector<double>{16, 32768, 1, 0, 12, 40001, 65535}));
}

}  // namespace
}  // namespace korvane_util
