/*
 * Turns a NightPlan into the files of one observing night: FITS frames (numbered series or single
 * masters), an observation file, configuration files, an optional reference spectrum, noiseless
 * truth spectra and truth.json. NightWriter's constructor derives, in declaration order, the
 * series names, the frame start times, the atmosphere at the first target start, the detector
 * maps, the source spectra and one trace row per target. Later members read earlier ones, so that
 * order matters. write() then saves everything and collects the file names, and truth.json comes
 * last so it can list the rest.
 */
#include "tools/simulator/night.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "toolkit/atmosphere.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"
#include "toolkit/numeric/interpolation.h"
#include "toolkit/numeric/statistics.h"
#include "tools/simulator/column_flux.h"
#include "tools/simulator/frame_clock.h"
#include "tools/simulator/json_writer.h"
#include "tools/simulator/random.h"
#include "tools/simulator/render.h"

namespace korvane_sim {

using korvane_util::FitsHeader;
using korvane_util::Image;

namespace {

// Purposes keep the random streams apart. Detector maps and trace drifts use plan.seed, while
// frame noise uses the noise seed, so a new noise seed changes only the frames' noise.
enum Purpose : std::uint64_t { detector_maps = 1, drifts = 2, frames = 3 };

// Combined with the frames purpose and a frame number into each frame's stream seed.
// master_frame_kind plus 1, 2 and 3 gives the offset, flat and dark masters distinct streams.
enum FrameKind : std::uint64_t {
    offset_frame = 1,
    dark_frame,
    flat_frame,
    lamp_frame,
    target_frame,
    master_frame_kind
};

// For masters the base is the whole file name without ".fits" and the count is 0. The base "none"
// with count 0 marks a night without lamp frames.
struct Series {
    std::string base;  // file names: base + number + ".fits"
    int count = 0;
};

// Every series of the night, named by the naming rule base-number.
struct Names {
    Series target, lamp, offset, dark, flat;
};

// Lowercases the text and drops its spaces, so object "M 31" gives target files m31-1.fits,
// m31-2.fits and so on.
std::string lower_without_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Names series_names(const NightPlan& plan) {
    Names names;
    names.target = {lower_without_blanks(plan.object) + "-", plan.targets};
    // Separate lamp frames exist only for an external lamp. In lateral mode, target_lights puts
    // the lamp light into the target frames as bands instead.
    const bool lamp_frames = plan.lamp_mode == LampMode::external && plan.lamps > 0;
    names.lamp = lamp_frames ? Series{"neon-", plan.lamps} : Series{"none", 0};
    if (plan.masters) {
        names.offset = {"master_offset", 0};
        names.dark = {"master_dark", 0};
        names.flat = {"master_flat", 0};
    } else {
        names.offset = {"offset-", plan.offsets};
        names.dark = {"dark-", plan.darks};
        names.flat = {"flat-", plan.flats};
    }
    return names;
}

// Start times of every frame, in the order of the night: offsets, flats, lamps, targets, darks.
struct Schedule {
    std::vector<std::string> offsets, flats, lamps, targets, darks;
};

// All dates come from one clock in the night's order, so each series starts after the previous
// one's exposures.
Schedule make_schedule(const NightPlan& plan, const Names& names) {
    FrameClock clock(plan.night_start);
    Schedule schedule;
    const auto take = [&clock](std::vector<std::string>& dates, int count, double exposure) {
        // std::max(count, 1) gives even a master series (count 0) one date. The master headers
        // read it as offsets[0], flats[0] and darks[0].
        for (int n = 0; n < std::max(count, 1); ++n) dates.push_back(clock.next(exposure));
    };
    take(schedule.offsets, names.offset.count, 0.0);
    take(schedule.flats, names.flat.count, plan.flat_exposure);
    // A night without lamp frames takes no lamp time, so the targets follow the flats directly.
    if (names.lamp.count > 0) take(schedule.lamps, names.lamp.count, plan.lamp_exposure);
    take(schedule.targets, plan.targets, plan.target_exposure);
    take(schedule.darks, names.dark.count, plan.target_exposure);
    return schedule;
}

// Transmission of the atmosphere towards the target at the start of the first target frame (the
// date the engine reads): continuum extinction, tabulated every `step` angstroms, times the
// molecular profile when one is given.
struct Atmosphere {
    // The table runs from floor(wavelength(-30)) to one step past ceil(wavelength(columns + 30)),
    // which covers 30 columns beyond each detector edge.
    static constexpr double step = 1.0;
    double elevation = 90.0;
    std::vector<double> wavelengths, total;
    // The molecular profile on its own axis (empty: none), 1 outside it.
    std::vector<double> molecular;
    double molecular_first = 0.0, molecular_step = 1.0;

    double at(double wavelength) const { return continuum_at(wavelength) * molecular_at(wavelength); }
    // Without coordinates the table is empty and the continuum is 1.
    double continuum_at(double wavelength) const {
        if (wavelengths.empty()) return 1.0;
        // The position is clamped, so wavelengths beyond the table take its end values. For a
        // table starting at 3990, wavelength 4000.4 gives position 10.4, k 10 and f 0.4.
        const double position =
            std::clamp((wavelength - wavelengths.front()) / step, 0.0, wavelengths.size() - 1.0);
        // k is capped at size - 2 so that k + 1 stays inside the table when the position reaches
        // the last entry.
        const auto k = std::min(static_cast<std::size_t>(position), wavelengths.size() - 2);
        const double f = position - static_cast<double>(k);
        return total[k] + f * (total[k + 1] - total[k]);
    }
    double molecular_at(double wavelength) const {
        if (molecular.size() < 2) return 1.0;
        const double position = (wavelength - molecular_first) / molecular_step;
        // A position below the first sample, past the last one, or NaN leaves the light unchanged.
        if (!(position >= 0.0) || position > static_cast<double>(molecular.size() - 1)) return 1.0;
        return korvane_util::interp_linear_at(molecular.data(), molecular.size(), 1, position);
    }
};

Atmosphere make_atmosphere(const NightPlan& plan, const std::string& date) {
    Atmosphere atmosphere;
    // Without coordinates, elevation stays at 90 and both tables stay empty, so at() returns 1 at
    // every wavelength.
    if (!plan.has_coordinates) return atmosphere;
    const auto position = korvane_util::compute_altaz(date, plan.ra, plan.dec, plan.site.longitude,
                                                      plan.site.latitude, plan.site.altitude);
    atmosphere.elevation = position.elevation;
    const double first = std::floor(plan.instrument.wavelength(-30.0));
    const double last = std::ceil(plan.instrument.wavelength(plan.instrument.columns + 30.0));
    for (double w = first; w <= last + Atmosphere::step; w += Atmosphere::step)
        atmosphere.wavelengths.push_back(w);
    const std::vector<double> ones(atmosphere.wavelengths.size(), 1.0);
    // Applying the transmission to a spectrum of ones makes its total the transmission itself at
    // each tabulated wavelength.
    atmosphere.total = korvane_util::atmo_transmission(ones, atmosphere.wavelengths, position.elevation,
                                                       plan.aod, plan.site.altitude)
                           .total;
    if (!plan.telluric.empty()) {
        const auto [values, header] = korvane_util::load_spec_fits(plan.telluric);
        atmosphere.molecular = values;
        // CRVAL1 is taken as the wavelength of the first sample and CDELT1 as the step; missing
        // keys fall back to 0 and 1.
        atmosphere.molecular_first = header.get_real("CRVAL1").value_or(0.0);
        atmosphere.molecular_step = header.get_real("CDELT1").value_or(1.0);
    }
    return atmosphere;
}

// The spectra of the night's light sources, each in electrons per exposure of its own kind.
struct Sources {
    ColumnSpectrum target;      // per column (per row when extended), per target exposure
    double target_scale = 1.0;  // target model value x response -> electrons per angstrom per exposure
    ColumnSpectrum sky;         // per row, per target exposure
    ColumnSpectrum lamp;        // per row, per lamp exposure (per target exposure for lateral bands)
    ColumnSpectrum flat;        // per row, per flat exposure
};

// Scale that brings the median column rate of `spectrum` to `level`.
double level_scale(const ColumnSpectrum& spectrum, int columns, double level) {
    const auto per_column = spectrum.per_column(columns);
    const double m = korvane_util::median(per_column);
    if (!(m > 0.0)) throw std::runtime_error("a light source of the scenario gives no light on the detector");
    return level / m;
}

std::vector<NarrowLine> scaled_lines(const std::vector<NarrowLine>& lines, const Response& response,
                                     double level) {
    std::vector<NarrowLine> out;
    // Each line's intensity is multiplied by the level and by the response at the line's
    // wavelength.
    for (const auto& line : lines)
        out.push_back({line.wavelength, line.intensity * level * response.value(line.wavelength)});
    return out;
}

Sources make_sources(const NightPlan& plan, const Atmosphere& atmosphere) {
    const Instrument& instrument = plan.instrument;
    const Response& response = plan.response;
    Sources sources;
    const auto target_density = [&](double scale) {
        return [&plan, &response, &atmosphere, scale](double w) {
            // Star and atmosphere are read at w - wavelength_error, but the response at w. A
            // feature at 6563.0 with an error of 0.5 therefore lands where the dispersion says
            // 6563.5, redder than the lamps place it.
            const double seen = w - plan.wavelength_error;
            return scale * plan.target.value(seen) * atmosphere.at(seen) * response.value(w);
        };
    };
    // The target spectrum is built twice: once at scale 1 to find the scale, then with it. The
    // scale is kept for the truth profiles.
    const double target_scale = level_scale(ColumnSpectrum(instrument, target_density(1.0), {}),
                                            instrument.columns, plan.target_level);
    sources.target = ColumnSpectrum(instrument, target_density(target_scale), {});
    sources.target_scale = target_scale;

    // The sky continuum rises linearly with wavelength, 1.0 at 5500 angstroms, times the response.
    // Sky lines are added only when sky_line_level is positive.
    const auto sky_shape = [&response](double w) { return (0.7 + 0.3 * w / 5500.0) * response.value(w); };
    const double sky_scale =
        level_scale(ColumnSpectrum(instrument, sky_shape, {}), instrument.columns, plan.sky_level);
    sources.sky = ColumnSpectrum(
        instrument, [&](double w) { return sky_scale * sky_shape(w); },
        plan.sky_line_level > 0.0 ? scaled_lines(sky_lines(), response, plan.sky_line_level)
                                  : std::vector<NarrowLine>{});

    // The lamp spectrum has no continuum, only the neon lines scaled by lamp_level.
    sources.lamp = ColumnSpectrum(
        instrument, [](double) { return 0.0; }, scaled_lines(neon_lines(), response, plan.lamp_level));

    // The flat lamp is a black body at flat_temperature times the response, scaled so its median
    // column equals flat_level.
    const auto flat_shape = [&](double w) {
        return black_body(w, plan.flat_temperature) * response.value(w);
    };
    const double flat_scale =
        level_scale(ColumnSpectrum(instrument, flat_shape, {}), instrument.columns, plan.flat_level);
    sources.flat = ColumnSpectrum(instrument, [&](double w) { return flat_scale * flat_shape(w); }, {});
    return sources;
}

std::vector<double> trace_rows(const NightPlan& plan) {
    // The drifts stream on plan.seed gives each target frame the pivot row plus drift times one
    // random.normal() draw. The rows stay the same when only the noise seed changes.
    Random random(stream_seed(plan.seed, drifts));
    std::vector<double> rows;
    for (int n = 0; n < plan.targets; ++n)
        rows.push_back(plan.instrument.pivot_row + plan.drift * random.normal());
    return rows;
}

// Carries the keys shared by every frame. The exposure key's name comes from the plan.
FitsHeader frame_header(const NightPlan& plan, const std::string& object, const std::string& type,
                        const std::string& date, double exposure) {
    FitsHeader header;
    header.set("OBJECT", object);
    header.set("IMAGETYP", type);
    header.set("DATE-OBS", date, "UTC start of exposure");
    header.set(plan.exposure_key, exposure, "exposure time in seconds");
    header.set("XBINNING", std::int64_t{1});
    header.set("YBINNING", std::int64_t{1});
    header.set("CCD-TEMP", -10.0, "sensor temperature, degrees C");
    header.set("EGAIN", plan.detector.gain, "electrons per ADU");
    header.set("INSTRUME", "korvane-sim slit spectrograph");
    header.set("SITENAME", plan.site.name);
    header.set("SITELAT", plan.site.latitude, "degrees");
    header.set("SITELONG", plan.site.longitude, "degrees east");
    header.set("SWCREATE", "korvane-sim");
    return header;
}

class NightWriter {
public:
    NightWriter(const NightPlan& plan, std::string directory)
        : plan_(plan),
          directory_(std::move(directory)),
          names_(series_names(plan)),
          schedule_(make_schedule(plan, names_)),
          atmosphere_(make_atmosphere(plan, schedule_.targets.front())),
          maps_(make_detector_maps(plan.detector, plan.instrument.rows, plan.instrument.columns,
                                   stream_seed(plan.seed, detector_maps))),
          sources_(make_sources(plan, atmosphere_)),
          posy_(trace_rows(plan)) {}

    // Frames come first, then the text files, the reference and the truth spectra. truth.json is
    // written last, so its file list holds every earlier file but not itself.
    std::vector<std::string> write() {
        write_calibration_frames();
        write_lamps();
        write_targets();
        write_darks();
        write_observation_file();
        for (const auto& configuration : plan_.configurations) write_configuration(configuration);
        if (!plan_.reference.empty()) write_reference();
        write_truth_profiles();
        write_truth();
        return files_;
    }

private:
    const Instrument& instrument() const { return plan_.instrument; }
    Image no_light() const { return Image(instrument().rows, instrument().columns); }

    // The name already ends in .fits. Frames are saved as unsigned 16-bit images.
    void save_frame(const std::string& name, const Image& image, const FitsHeader& header) {
        korvane_util::save_fits_image_uint16(directory_ + "/" + name, image, header);
        files_.push_back(name);
    }

    // The name comes without its extension, which save_fits_image and the file list add. The
    // header is a copy, so NCOMBINE never reaches the caller's header.
    void save_master(const std::string& name, const Image& image, FitsHeader header) {
        // How many frames the master averages, as programs that combine frames write it.
        header.set("NCOMBINE", std::int64_t{plan_.master_frames}, "frames combined");
        korvane_util::save_fits_image(directory_ + "/" + name, image, header, ".fits");
        files_.push_back(name + ".fits");
    }

    Image exposed(const Image& light, double exposure, FrameKind kind, int index) const {
        // Each frame's stream is keyed by noise seed, kind and number, so frame n of each series
        // gets its own noise.
        return expose(light, exposure, plan_.detector, maps_,
                      stream_seed(plan_.noise_seed(), frames, kind, index));
    }

    Image flat_light() const {
        return render_light(instrument(), {{.spectrum = &sources_.flat, .fill = SlitFill::uniform}});
    }

    void write_calibration_frames() {
        if (plan_.masters) {
            const std::uint64_t stream = stream_seed(plan_.noise_seed(), frames, master_frame_kind);
            // The offset master starts from empty light ({}). Each master takes stream + 1, + 2 or
            // + 3 of the shared master stream.
            save_master(names_.offset.base,
                        master_frame({}, plan_.detector, maps_, plan_.master_frames, stream + 1),
                        frame_header(plan_, "Bias", "Master Bias", schedule_.offsets[0], 0.0));
            Image flat = flat_light();
            // The master flat's light is multiplied pixel by pixel by the response map before
            // master_frame. The numbered flats below pass the plain light to exposed.
            for (std::size_t k = 0; k < flat.size(); ++k) flat.data()[k] *= maps_.response.data()[k];
            save_master(names_.flat.base,
                        master_frame(flat, plan_.detector, maps_, plan_.master_frames, stream + 2),
                        frame_header(plan_, "Flat", "Master Flat", schedule_.flats[0], plan_.flat_exposure));
            return;
        }
        // Series are numbered from 1, and their dates are read at n - 1.
        for (int n = 1; n <= names_.offset.count; ++n)
            save_frame(names_.offset.base + std::to_string(n) + ".fits",
                       exposed(no_light(), 0.0, offset_frame, n),
                       frame_header(plan_, "Bias", "Bias Frame", schedule_.offsets[n - 1], 0.0));
        const Image flat = flat_light();
        for (int n = 1; n <= names_.flat.count; ++n)
            save_frame(
                names_.flat.base + std::to_string(n) + ".fits",
                exposed(flat, plan_.flat_exposure, flat_frame, n),
                frame_header(plan_, "Flat", "Flat Field", schedule_.flats[n - 1], plan_.flat_exposure));
    }

    void write_lamps() {
        if (names_.lamp.count == 0) return;
        const Image light =
            render_light(instrument(), {{.spectrum = &sources_.lamp, .fill = SlitFill::uniform}});
        for (int n = 1; n <= names_.lamp.count; ++n)
            save_frame(
                names_.lamp.base + std::to_string(n) + ".fits",
                exposed(light, plan_.lamp_exposure, lamp_frame, n),
                frame_header(plan_, "Neon", "Light Frame", schedule_.lamps[n - 1], plan_.lamp_exposure));
    }

    std::vector<Light> target_lights(double posy) const {
        std::vector<Light> lights;
        // An extended target fills the slit evenly; a point target follows the trace centred on
        // posy. The sky always fills the slit evenly.
        if (plan_.extended)
            lights.push_back({.spectrum = &sources_.target, .fill = SlitFill::uniform});
        else
            lights.push_back({.spectrum = &sources_.target, .fill = SlitFill::trace, .centre = posy});
        lights.push_back({.spectrum = &sources_.sky, .fill = SlitFill::uniform});
        // Lateral lamp light falls in bands set by lateral_inner and lateral_outer rows, in the
        // target frames themselves.
        if (plan_.lamp_mode == LampMode::lateral)
            lights.push_back({.spectrum = &sources_.lamp,
                              .fill = SlitFill::bands,
                              .inner = plan_.lateral_inner,
                              .outer = plan_.lateral_outer});
        return lights;
    }

    void write_targets() {
        for (int n = 1; n <= plan_.targets; ++n) {
            FitsHeader header = frame_header(plan_, plan_.object, "Light Frame", schedule_.targets[n - 1],
                                             plan_.target_exposure);
            if (plan_.has_coordinates) {
                header.set("RA", plan_.ra, "degrees, ICRS");
                header.set("DEC", plan_.dec, "degrees, ICRS");
            }
            // Each target frame is rendered with its own trace row, posy_[n - 1].
            const Image light = render_light(instrument(), target_lights(posy_[n - 1]));
            save_frame(names_.target.base + std::to_string(n) + ".fits",
                       exposed(light, plan_.target_exposure, target_frame, n), header);
        }
    }

    void write_darks() {
        if (plan_.masters) {
            // The master dark is the dark map scaled by the target exposure, since darks share the
            // target's exposure time.
            Image dark = maps_.dark;
            for (double& e : dark.values()) e *= plan_.target_exposure;
            save_master(
                names_.dark.base,
                master_frame(dark, plan_.detector, maps_, plan_.master_frames,
                             stream_seed(plan_.noise_seed(), frames, master_frame_kind) + 3),
                frame_header(plan_, "Dark", "Master Dark", schedule_.darks[0], plan_.target_exposure));
            return;
        }
        for (int n = 1; n <= names_.dark.count; ++n)
            save_frame(
                names_.dark.base + std::to_string(n) + ".fits",
                exposed(no_light(), plan_.target_exposure, dark_frame, n),
                frame_header(plan_, "Dark", "Dark Frame", schedule_.darks[n - 1], plan_.target_exposure));
    }

    void write_text(const std::string& name, const std::string& text) {
        std::ofstream out(directory_ + "/" + name);
        out << text;
        // The stream is checked after writing, so a file that cannot be opened or written throws
        // instead of being listed.
        if (!out) throw std::runtime_error("cannot write " + directory_ + "/" + name);
        files_.push_back(name);
    }

    void write_observation_file() {
        const auto quote = [](const std::string& text) { return "\"" + text + "\""; };
        // One YAML line maps the object to its name followed by base and count for the target,
        // lamp, flat, dark and offset series, then "none". For example: "M 31": ["M 31", "m31-",
        // 10, ...].
        std::string entry = "\"" + plan_.object + "\": [" + quote(plan_.object) + ", " +
                            quote(names_.target.base) + ", " + std::to_string(names_.target.count) + ", " +
                            quote(names_.lamp.base) + ", " + std::to_string(names_.lamp.count) + ", " +
                            quote(names_.flat.base) + ", " + std::to_string(names_.flat.count) + ", " +
                            quote(names_.dark.base) + ", " + std::to_string(names_.dark.count) + ", " +
                            quote(names_.offset.base) + ", " + std::to_string(names_.offset.count) +
                            ", \"none\"]\n";
        write_text("object.yaml",
                   "# Observation file written by korvane-sim, scenario " + plan_.scenario + "\n" + entry);
    }

    void write_configuration(const Configuration& configuration) {
        std::string text = "# " + configuration.comment + "\n";
        // working_path is the night directory as an absolute, normalised path with a trailing
        // slash. The keys follow verbatim.
        text +=
            "working_path: \"" + std::filesystem::absolute(directory_).lexically_normal().string() + "/\"\n";
        for (const auto& [key, value] : configuration.keys) text += key + ": " + value + "\n";
        write_text("_configuration/" + configuration.name + ".yaml", text);
    }

    void write_reference() {
        const double first = 3500.0, step = 0.25;
        std::vector<double> values;
        // The rest-frame model is sampled every 0.25 angstroms from 3500 to 7700. It lands in
        // _calib, which write_night created because reference is set.
        for (double w = first; w <= 7700.0; w += step) values.push_back(plan_.target.rest_value(w));
        FitsHeader header = korvane_util::minimal_profile_header(values.size(), first, step);
        header.set("CRPIX1", std::int64_t{1});
        header.set("CTYPE1", "Wavelength");
        header.set("CUNIT1", "Angstrom");
        header.set("OBJECT", plan_.target.label + " (korvane-sim model, rest frame)");
        korvane_util::save_spec_fits(directory_ + "/_calib/" + plan_.reference + ".fits", values, header);
        files_.push_back("_calib/" + plan_.reference + ".fits");
    }

    // Noiseless target: the spectrum reaching the detector per second, and the column profile of one
    // exposure before the flat field.
    void write_truth_profiles() {
        // The axis spans the outer pixel edges, from column -0.5 to columns - 0.5. It has four
        // samples per column, equally spaced in wavelength: 1000 columns give 4000 samples.
        const double first = instrument().wavelength(-0.5);
        const double last = instrument().wavelength(instrument().columns - 0.5);
        const auto samples = static_cast<std::size_t>(4 * instrument().columns);
        const double step = (last - first) / static_cast<double>(samples);
        std::vector<double> rate(samples);
        for (std::size_t k = 0; k < samples; ++k) {
            const double w = first + step * static_cast<double>(k);
            const double seen = w - plan_.wavelength_error;
            // This is the same density as the target source, divided by the exposure, so the
            // values are per second.
            rate[k] = sources_.target_scale * plan_.target.value(seen) * atmosphere_.at(seen) *
                      plan_.response.value(w) / plan_.target_exposure;
        }
        FitsHeader header = korvane_util::minimal_profile_header(samples, first, step);
        header.set("CRPIX1", std::int64_t{1});
        header.set("BUNIT", plan_.extended ? "electrons/s/A/row" : "electrons/s/A");
        korvane_util::save_spec_fits(directory_ + "/truth_target.fits", rate, header);
        files_.push_back("truth_target.fits");
        // per_column gives electrons per column per exposure. Its axis starts at 0 with step 1, so
        // axis values are column numbers.
        const auto raw = sources_.target.per_column(instrument().columns);
        korvane_util::save_spec_fits(directory_ + "/truth_raw.fits", raw,
                                     korvane_util::minimal_profile_header(raw.size(), 0.0, 1.0));
        files_.push_back("truth_raw.fits");
    }

    void write_truth();

    const NightPlan& plan_;
    std::string directory_;
    Names names_;
    Schedule schedule_;
    Atmosphere atmosphere_;
    DetectorMaps maps_;
    Sources sources_;
    std::vector<double> posy_;
    std::vector<std::string> files_;
};

void NightWriter::write_truth() {
    const Instrument& in = instrument();
    JsonWriter json;
    json.begin_object().value("generator", "korvane-sim").value("scenario", plan_.scenario);
    json.value("seed", static_cast<long long>(plan_.seed));
    json.begin_object("image").value("rows", in.rows).value("columns", in.columns).end_object();
    // Writes a series' base, count and exposure. Master series show count 0.
    const auto series = [&](const char* key, const Series& s, double exposure) {
        json.begin_object(key)
            .value("base", s.base)
            .value("count", s.count)
            .value("exposure_s", exposure)
            .end_object();
    };
    json.begin_object("frames");
    series("target", names_.target, plan_.target_exposure);
    series("lamp", names_.lamp, plan_.lamp_exposure);
    series("offset", names_.offset, 0.0);
    series("dark", names_.dark, plan_.target_exposure);
    series("flat", names_.flat, plan_.flat_exposure);
    json.value("masters", plan_.masters)
        .value("exposure_key", plan_.exposure_key)
        .value("night_start", plan_.night_start)
        .value("flat_lamp_temperature_k", plan_.flat_temperature);
    json.end_object();

    json.begin_object("dispersion").numbers("coefficients", in.dispersion);
    json.value("degree", static_cast<int>(in.dispersion.size()) - 1).value("lsf_fwhm_columns", in.lsf_fwhm);
    json.value("wavelength_first_column", in.wavelength(0.0))
        .value("wavelength_last_column", in.wavelength(in.columns - 1));
    json.end_object();

    // posy has one trace row per target frame, in frame order.
    json.begin_object("geometry").numbers("posy", posy_).value("pivot_row", in.pivot_row);
    json.value("tilt_degrees", in.tilt)
        .value("slant_degrees", in.slant)
        .value("smile_radius", in.smile_radius);
    json.value("spatial_fwhm_rows", in.spatial_fwhm).value("drift_rms_rows", plan_.drift);
    if (plan_.lamp_mode == LampMode::lateral)
        json.numbers("lateral_bands_rows_from_pivot",
                     std::vector<double>{plan_.lateral_inner, plan_.lateral_outer});
    json.end_object();

    json.value("velocity_km_s", plan_.target.velocity);
    json.value("wavelength_error_angstroms", plan_.wavelength_error);
    json.begin_object("target").value("object", plan_.object).value("model", plan_.target.label);
    json.value("extended", plan_.extended).value("level_electrons_per_column", plan_.target_level);
    if (plan_.has_coordinates) json.value("ra", plan_.ra).value("dec", plan_.dec);
    if (plan_.has_coordinates) {
        json.value("aod", plan_.aod).value("elevation_degrees", atmosphere_.elevation);
        json.value("air_mass", korvane_util::air_mass(atmosphere_.elevation))
            .value("telluric", std::filesystem::path(plan_.telluric).filename().string());
    }
    json.value("spectrum_file", "truth_target.fits");
    json.value("spectrum_units", plan_.extended
                                     ? "electrons per second per angstrom per row, before the flat field"
                                     : "electrons per second per angstrom, before the flat field");
    json.value("raw_profile_file", "truth_raw.fits")
        .value("raw_profile_units", "electrons per column per exposure");
    if (!plan_.validation_lines.empty()) {
        json.begin_array("validation_lines");
        for (double rest : plan_.validation_lines) {
            // Each validation line is Doppler shifted by the target velocity. Its column is that
            // of the shifted wavelength on the dispersion scale, without the wavelength_error
            // shift.
            const double observed = rest * (1.0 + plan_.target.velocity / speed_of_light);
            json.begin_object().value("rest_wavelength", rest).value("wavelength", observed);
            json.value("column", in.column_of(observed)).end_object();
        }
        json.end_array();
    }
    json.end_object();

    std::vector<double> wavelengths, response, atmosphere;
    for (int k = 0; k <= 40; ++k) {
        // The samples run from k = 0 at column -0.5 to k = 40 at columns - 0.5: 41 points across
        // the detector.
        const double w = in.wavelength(-0.5 + k * in.columns / 40.0);
        wavelengths.push_back(w);
        response.push_back(plan_.response.value(w));
        atmosphere.push_back(atmosphere_.at(w));
    }
    json.begin_object("response").numbers("wavelengths", wavelengths).numbers("instrument", response);
    json.numbers("atmosphere", atmosphere).end_object();

    json.begin_object("lamp").value("mode", plan_.lamp_mode == LampMode::external ? "external" : "lateral");
    json.value("level_electrons_per_row", plan_.lamp_level).begin_array("lines");
    for (const auto& line : neon_lines()) {
        const double column = in.column_of(line.wavelength);
        // Neon lines that fall outside columns 0 to columns - 1 are left out.
        if (column < 0.0 || column > in.columns - 1) continue;
        json.begin_object().value("wavelength", line.wavelength).value("column", column);
        json.value("intensity", line.intensity).end_object();
    }
    json.end_array().end_object();

    json.begin_object("sky").value("level_electrons_per_pixel", plan_.sky_level);
    json.value("line_level_electrons_per_row", plan_.sky_line_level).end_object();

    const Detector& d = plan_.detector;
    json.begin_object("detector").value("gain", d.gain).value("read_noise_electrons", d.read_noise);
    json.value("bias_adu", d.bias)
        .value("dark_current", d.dark_current)
        .value("hot_pixels", maps_.hot_pixels);
    json.value("prnu", d.prnu).value("vignetting_columns", d.vignetting_columns);
    json.value("vignetting_rows", d.vignetting_rows).value("cosmic_rate_per_megapixel_second", d.cosmic_rate);
    // 65535 is the largest value the unsigned 16-bit frames can hold.
    json.value("saturation_adu", 65535).end_object();

    json.begin_object("site").value("name", plan_.site.name).value("longitude", plan_.site.longitude);
    json.value("latitude", plan_.site.latitude).value("altitude", plan_.site.altitude).end_object();

    std::vector<std::string> configurations;
    for (const auto& c : plan_.configurations) configurations.push_back(c.name);
    json.texts("configurations", configurations).value("reference", plan_.reference);
    json.texts("files", files_);
    json.end_object();
    write_text("truth.json", json.text());
}

}  // namespace

std::vector<std::string> write_night(const NightPlan& plan, const std::string& directory) {
    // _configuration is always created, because configuration files go there. _calib is created
    // only when a reference spectrum will be written. The returned names are relative to the
    // directory.
    std::filesystem::create_directories(directory + "/_configuration");
    if (!plan.reference.empty()) std::filesystem::create_directories(directory + "/_calib");
    return NightWriter(plan, directory).write();
}

}  // namespace korvane_sim
