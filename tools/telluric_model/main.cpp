// Writes the synthetic water-vapour transmission model (telluric_model.h) as a profile file:
//   korvane_telluric_model OUTPUT.fits
#include <iostream>

#include "toolkit/console.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "tools/telluric_model/telluric_model.h"

// Writes the water-vapour transmission model as a profile file named by the single argument. The
// header carries the model's wavelength grid and an OBJECT entry that marks the data as synthetic.
// Any other argument count returns 2, and a Stop thrown while saving returns its own status.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvane_telluric_model OUTPUT.fits\n";
        return 2;
    }
    using namespace korvane_tools;
    korvane_util::FitsHeader header =
        korvane_util::minimal_profile_header(kModelSamples, kModelStart, kModelStep);
    header.set("OBJECT", std::string("H2O synthetic transmission"), "synthetic model, not measured");
    try {
        korvane_util::save_spec_fits(argv[1], water_vapour_transmission(), header);
    } catch (const korvane_util::Stop& stop) {
        return stop.status();
    }
    return 0;
}
