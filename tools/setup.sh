#!/usr/bin/env bash
# Installs what Sorbentine needs on Debian 12 (run as root or through sudo).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libtiff-dev libfftw3-dev \
  libhdf5-dev hdf5-filter-plugin bitshuffle libeigen3-dev libolecf-dev locales xvfb xauth fonts-dejavu-core fonts-noto-cjk qttranslations5-l10n cmake ninja-build g++ pkgconf
$SUDO apt-get install -y --no-install-recommends dpkg-dev # cpack -G DEB finds the package's dependencies
$SUDO apt-get install -y --no-install-recommends qt5-image-formats-plugins # TIFF pictures of the colour scale
$SUDO apt-get install -y --no-install-recommends desktop-file-utils appstream man-db lintian librsvg2-bin # checks of the desktop entry, metadata, manual pages and package; icon rendering
$SUDO apt-get install -y --no-install-recommends python3-numpy python3-numba python3-sklearn # the anchors of bench_runs (bench/lcf_numpy.py, bench/lcf_numba.py) and bench_phases
$SUDO apt-get install -y --no-install-recommends slurmctld slurmd slurm-client munge # the private single-node cluster of the Slurm tests (tests/slurm/cluster.sh); the install starts no daemon
$SUDO apt-get install -y --no-install-recommends hdf5-tools # h5dump, through which the job runner's test compares two results files
$SUDO apt-get install -y --no-install-recommends clang # the Clang syntax check of the core (ctest build.clang_syntax) and tools/fuzz.sh
$SUDO apt-get install -y --no-install-recommends clang-format # clang-format 14 and clang-format-diff, through which tools/check_format.sh checks the changed lines
