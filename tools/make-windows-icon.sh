#!/bin/sh
# Makes the Windows icon app/icons/kovrin.ico from the theme's icons that tools/draw-icon.sh
# draws, at 16, 32 and 48 pixels, each drawn at its own size. The .ico is kept in the tree, so
# building needs no ImageMagick; run this again after drawing the icons anew.
# Run from the source tree's root; needs imagemagick.
set -eu
icons=desktop/icons/hicolor
id=io.github.kovrin.kovrin
convert "$icons/16x16/apps/$id.png" "$icons/32x32/apps/$id.png" "$icons/48x48/apps/$id.png" \
  app/icons/kovrin.ico
