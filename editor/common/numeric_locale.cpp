/*
 * Resets only the C library's numeric category to the C locale.
 */
#include "editor/common/numeric_locale.h"

#include <clocale>

void keep_c_numeric_locale() { std::setlocale(LC_NUMERIC, "C"); }
