#!/usr/bin/env bash
# Installs the Debian packages Korvane builds and tests with. Idempotent: packages already
# present are skipped, and apt-get update runs at most once, only when something is missing.
# With --fuzz it also installs what `make fuzz` needs: clang, its libFuzzer and sanitizer
# run-times, and the OpenMP library clang links with.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libcfitsio-dev
  libyaml-cpp-dev
  libeigen3-dev
  libcminpack-dev
  libfftw3-dev
  liberfa-dev
  libcurl4-openssl-dev
  libplplot-dev plplot-driver-cairo
  libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-numpy python3-scipy python3-astropy
  # The editor: Qt 6 (Widgets, UiTools, Network, Pdf, LinguistTools; libqt6opengl6-dev because
  # the UiTools CMake package asks for Qt6OpenGL), QCustomPlot for Qt 6, MuPDF for the manual's
  # text search (static, with the development files of the libraries it links), and Xvfb with
  # xauth and xdotool (keys pressed in it) for the tests of the real window.
  qt6-base-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-pdf-dev
  qt6-qpa-plugins
  libqcustomplot-dev libqcustomplot2.1-qt6
  libmupdf-dev libopenjp2-7-dev libjbig2dec0-dev libgumbo-dev libmujs-dev libharfbuzz-dev
  xvfb xauth xdotool fonts-dejavu-core
  # The locale sources, from which a test makes a French locale to check that the editor and
  # the engine it runs write numbers with a decimal point under an observer's own locale.
  locales
  # The bright-star catalogue (namedstars.dat, unnamedstars.dat, starnames.dat) from which the
  # build makes the help's tables of reference stars.
  kstars-data
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev libomp-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
