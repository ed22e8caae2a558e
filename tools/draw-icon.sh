#!/bin/sh
# Draws the program icon: two fragments of HTML tags, "<B" above "<P", black bold on white, cut
# off by the picture's edges, in 16 colours. Each size is drawn from the same design at its own
# pixel size, never scaled from another: the window's 32 x 32 icon, and the menu's icons in the
# hicolor theme from 16 to 256. Run from the source tree's root; needs imagemagick and
# fonts-dejavu-core. Drawing again gives the same bytes.
set -eu
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
id=io.github.kovrin.kovrin

# draw SIZE FILE: the design is laid out for 32 pixels (text 22 pixels high, the upper line at
# -3,15, the lower at 1,35) and every measure grows with the size.
draw() {
    set -- "$1" "$2" $(awk -v s="$1" 'function r(x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5) }
        BEGIN { k = s / 32; printf "%g %+d%+d %+d%+d", 22 * k, r(-3 * k), r(15 * k), r(1 * k), r(35 * k) }')
    convert -size "$1x$1" xc:white -font "$font" -pointsize "$3" -fill black \
        -annotate "$4" '<B' -annotate "$5" '<P' \
        -colors 16 -type Palette -strip -define png:color-type=3 -define png:bit-depth=4 \
        "$2"
}

draw 32 qt/icons/mainicon.png
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "desktop/icons/hicolor/${size}x${size}/apps"
    draw "$size" "desktop/icons/hicolor/${size}x${size}/apps/$id.png"
done
