// The seeds name /tmp as working path, which exists everywhere, so that inputs get past the path
// checks to the processing parameters.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/fuzz_drivers.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = korvane_fuzz::write_input("configuration.yaml", data, size);
    korvane_fuzz::until_stop(
        [&] { korvane_fuzz::read_configuration(file, korvane_fuzz::scratch_directory()); });
    return 0;
}
