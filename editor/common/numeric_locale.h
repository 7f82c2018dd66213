// Qt sets the process's C locale from the environment when the application starts. Under a
// French locale, printf-style formatting, std::to_string and cfitsio would then write decimal
// commas into the engine's files, headers and messages, and read numbers wrongly. The numeric
// part goes back to the C locale; Qt's own texts follow QLocale and are not affected.
#pragma once

// Call once, after the QApplication is constructed and before any other thread starts.
void keep_c_numeric_locale();
