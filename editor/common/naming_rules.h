// The naming rules of the image files of the guided interface, kept in the ini file and edited
// in the naming-rule box: an image file is its series' base name, the image number from 1 and
// ".fits", the base name ending with the image postfix (Vega-1.fits: base name Vega-).
#pragma once

#include <QString>

struct NamingRules {
    QString postfix_img = "-";       // ends an image base name before the image number
    QString postfix_cal = "_neon-";  // ends a calibration-lamp base name
    QString file_sep;                // replaces the blanks of an object name; empty: removed
};

// The separator that a separator choice's text stands for: "Aucun" and its English "None" are
// the empty separator.
QString separator_value(const QString& choice);
