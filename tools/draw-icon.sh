#!/bin/sh
# Draws the program icon: two fragments of HTML tags, "<B" above "<P",
# black bold on white, cut off by the picture's edges, SIZE x SIZE (32 unless
# given) in 16 colours; the text and its place scale with the size.
# Run from the source tree's root; needs imagemagick and fonts-dejavu-core.
#   tools/draw-icon.sh [OUT.png [SIZE]]
set -eu
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
out=${1:-qt/icons/mainicon.png}
size=${2:-32}
# The 32-pixel drawing's numbers, scaled and rounded to whole pixels.
at() { awk -v v="$1" -v s="$size" 'BEGIN { x = v * s / 32; printf "%d", (x < 0 ? x - 0.5 : x + 0.5) }'; }
offset() { x=$(at "$1"); case $x in -*) printf '%s' "$x" ;; *) printf '+%s' "$x" ;; esac; }
convert -size "${size}x${size}" xc:white -font "$font" -pointsize "$(at 22)" -fill black \
    -annotate "$(offset -3)$(offset 15)" '<B' -annotate "$(offset 1)$(offset 35)" '<P' \
    -colors 16 -type Palette -strip -define png:color-type=3 -define png:bit-depth=4 \
    "$out"
