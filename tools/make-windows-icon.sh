#!/bin/sh
# Makes the Windows icon app/icons/kovrin.ico: the program icon drawn by tools/draw-icon.sh at
# 16, 32 and 48 pixels, one picture each. The .ico is kept in the tree, so building needs no
# ImageMagick; run this again after changing the drawing.
# Run from the source tree's root; needs imagemagick and fonts-dejavu-core.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48; do
  tools/draw-icon.sh "$work/$size.png" "$size"
done
convert "$work/16.png" "$work/32.png" "$work/48.png" app/icons/kovrin.ico
