/*
 * Feeds each fuzz input to the FITS profile loader and both readings of its wavelength axis.
 */
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/fuzz_drivers.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = korvane_fuzz::write_input("profile.fits", data, size);
    // Only an engine stop is swallowed; any other exception reaches the fuzzer.
    korvane_fuzz::until_stop([&] { korvane_fuzz::read_profile(file); });
    return 0;
}
