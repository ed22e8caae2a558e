#!/bin/sh
# Draws the program icon: two fragments of HTML tags, "<B" above "<P",
# black bold on white, cut off by the picture's edges, 32 x 32 in 16 colours.
# Run from the source tree's root; needs imagemagick and fonts-dejavu-core.
set -eu
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
out=${1:-qt/icons/mainicon.png}
convert -size 32x32 xc:white -font "$font" -pointsize 22 -fill black \
    -annotate -3+15 '<B' -annotate +1+35 '<P' \
    -colors 16 -type Palette -strip -define png:color-type=3 -define png:bit-depth=4 \
    "$out"
