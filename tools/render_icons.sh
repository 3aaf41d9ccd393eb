#!/usr/bin/env bash
# Renders the program's PNG icons (resources/desktop/icons/sorbentine-<size>.png, the hicolor
# sizes the desktop entry and the window use) from resources/desktop/sorbentine.svg. Run it
# after changing the SVG and commit the PNGs; rsvg-convert is in the package librsvg2-bin.
set -euo pipefail
cd "$(dirname "$0")/../resources/desktop"
mkdir -p icons
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "icons/sorbentine-$size.png" sorbentine.svg
done
