// The spectrum plot's title, built from a profile's header:
// OBJNAME - day.fraction/month/year - BSS_INST - exposure.
#pragma once

#include <QString>

#include "toolkit/fits_header.h"

// 2024-03-15T21:36:00.000 gives 15.900/03/2024: the day with its fraction to three decimals, then
// the month and year as written. Empty unless the date has the form YYYY-MM-DDThh:mm:ss.f
// (one to six digits of fractional seconds required).
QString spc_title_date_format(const QString& date);

// The title of a profile; empty when OBJNAME, DATE-OBS, BSS_INST or both EXPTIME2 and EXPTIME
// are missing, or the date cannot be read. The exposure is EXPTIME2 as written, else the whole
// seconds of EXPTIME followed by "s".
QString spc_title_text(const korvane_util::FitsHeader& header);
