#!/usr/bin/env bash
# Builds the Debian package from build/ (after tools/build.sh) and runs lintian on it; fails
# when lintian reports an error or a warning. Takes about a minute, so it is run by hand, not
# by ctest. lintian is in tools/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/../build"
rm -f sorbentine_*.deb
cpack -G DEB > cpack.log || { cat cpack.log; exit 1; }
deb=$(ls sorbentine_*.deb)
echo "lintian $deb"
# --fail-on error,warning: the default level's tags; the informational ones are printed too.
lintian --display-info --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"
