// What the rooms of the editor share: the directories in use, the language and interface
// choices, and the result of the last engine run. The main window owns the one instance and
// hands it to each room; a room reads and writes only the members its operations name.
#pragma once

#include <QString>
#include <QStringList>

struct EditorState {
    QString version = "4.0";
    QString langue = "Fr";           // "Fr" or "En", stored for the next start
    bool interface_std = true;       // true: guided interface; false: advanced interface
    bool HR_mode = false;            // guided interface in high resolution, else low resolution
    QString configuration_file_dir;  // the program directory's _configuration
    QString obs_file_dir;            // directory of the observation file being edited
    QString spc_file_dir;            // directory of the spectrum viewer's last file
    QString working_dir;             // working directory of the run being prepared
    QStringList racine_list;         // result of the last engine run: profile paths, or "results", ...
    QStringList filename_separator_list = {"", "_", " "};  // by index of the separator choice
    QString parvex_dir;                                    // directory of the external spectrum viewer
    QString local_data_dir;                                // directory of the local reference spectra
};
