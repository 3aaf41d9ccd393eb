#!/usr/bin/env bash
# Installs what Sorbentine needs on Debian 12 (run as root or through sudo).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libtiff-dev libfftw3-dev \
  libhdf5-dev hdf5-filter-plugin bitshuffle locales xvfb xauth fonts-dejavu-core fonts-noto-cjk qttranslations5-l10n cmake ninja-build g++ pkgconf
$SUDO apt-get install -y --no-install-recommends dpkg-dev # cpack -G DEB finds the package's dependencies
$SUDO apt-get install -y --no-install-recommends qt5-image-formats-plugins # TIFF pictures of the colour scale
$SUDO apt-get install -y --no-install-recommends desktop-file-utils appstream man-db lintian librsvg2-bin # checks of the desktop entry, metadata, manual pages and package; icon rendering
$SUDO apt-get install -y --no-install-recommends python3-numpy python3-numba # the anchors of bench_runs (bench/lcf_numpy.py, bench/lcf_numba.py)
