// Each input is checked as a lamp mode (0, separate lamp images) and as a mode without them (1).
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/fuzz_drivers.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvane_fuzz::write_input("object.yaml", data, size);
    for (korvane::CalibrationMode mode :
         {korvane::CalibrationMode::calib_lamp, korvane::CalibrationMode::calib_poly})
        korvane_fuzz::until_stop(
            [&] { korvane_fuzz::read_observation(korvane_fuzz::scratch_directory(), mode); });
    return 0;
}
