// A star's spectral type as SIMBAD writes it (A1Va, B9.5IV-V, K0III+...) reduced to the form the
// reference library names its profiles by: temperature class and luminosity class.
#pragma once

#include <QString>
#include <optional>

// The temperature class (one of O, B, A, F, G, K, M, L, T, Y followed by digits and points) and
// the luminosity class after optional blanks (the first of Ia, Ib, III, II, IV, V, I that
// matches; Ia and Ib become I), joined: A1Va gives A1V, A0III gives A0III. Nothing when the type
// does not begin with a temperature class.
std::optional<QString> simplified_spectral_type(const QString& type);
