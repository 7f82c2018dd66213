// Where the editor finds its files.
//
// Two directories: the resource directory holds the read-only files the program ships with
// (Designer forms, lang_EN.qm, the icon), "resources" beside the executable; the program
// directory, the directory part of the first command-line argument, holds the user's data
// (_configuration/, _calib/, help/, korvane_ini.yaml).
#pragma once

#include <QString>

// relative_path joined to the resource directory.
QString resource_path(const QString& relative_path);

// Absolute path of relative_path joined to the program directory.
QString data_path(const QString& relative_path);

// File name without its directory and its last extension: a/b/obs_LR.yaml gives obs_LR.
QString short_filename(const QString& filename);
