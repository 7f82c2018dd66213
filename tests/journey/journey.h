// A new observer's first night with the editor: the files of the session and its two starts.
#pragma once

#include <QString>

class main_wnd_UI;

namespace journey {

// Where the session's files are; the same for the driver and each start of the window.
struct Places {
    QString output;  // screenshots, steps.tsv, index.html
    QString root;    // everything the session writes: home, program directory, nights
    QString home() const { return root + "/home"; }
    QString program() const { return root + "/program"; }
    QString configurations() const { return program() + "/_configuration"; }
    QString hr_night() const { return root + "/hr"; }
    QString lr_night() const { return root + "/lr"; }
    // The configuration of the HR lamp night that the observer was given (in configurations()).
    static QString hr_configuration() { return "hr-lamp-lines"; }
    // The LR star night's processed profile and the star's reference spectrum.
    QString lr_profile() const;
    QString lr_reference() const { return lr_night() + "/_calib/sim_g2v.fits"; }
    // A target image cut short, as a copy interrupted half-way leaves it.
    QString truncated_image() const { return hr_night() + "/broken-1.fits"; }
};

// The first start on a fresh home, through to Exit; and the start after it.
void first_start(main_wnd_UI& window, const Places& places);
void second_start(main_wnd_UI& window, const Places& places);
// The profile that the window wrote for `configuration`, written again by the command-line
// engine: the same samples on the same axis.
class Step;
void compare_with_command_line(Step& step, const Places& places, const QString& configuration,
                               const QString& profile);

// The guided HR panels' night, part of the first start.
void guided_hr(main_wnd_UI& window, const Places& places);
void guided_hr_processing(main_wnd_UI& window, const Places& places);

}  // namespace journey
