/*
 * Feeds each fuzz input to the FITS image loader through a scratch file.
 */
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/fuzz_drivers.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvane_fuzz::write_input("image.fits", data, size);
    // read_image appends ".fits" itself, so the base name omits it.
    korvane_fuzz::until_stop([] { korvane_fuzz::read_image(korvane_fuzz::scratch_directory() + "image"); });
    return 0;
}
