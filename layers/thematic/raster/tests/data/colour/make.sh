#!/usr/bin/env bash
# Makes the golden pictures of the raster images' colour settings with ImageMagick alone, from the
# settings' definition: each channel c of a pixel becomes, in the range 0 to 1,
#   c' = c * (1 + contrast) + (brightness - contrast / 2)            (one colour off)
#   c' = (r + g + b) * 0.33 + c * contrast + (brightness - contrast / 2) + colour_c   (one colour on)
# clamped to 0..1, then raised to 1 / gamma. Brightness and contrast are the settings' per cents
# over 100, the shift (brightness - contrast / 2) clamped to -1..1 as well.
#
# ImageMagick's colour matrix holds one row per channel made (red, green, blue, black, alpha,
# offset) over the channels read (the same six, the offset in the range 0 to 1); its Q16 build
# without HDRI clamps every channel after the matrix, and -gamma g raises to 1 / g.
#
#   make.sh [folder]      (the folder of this script by default)
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)}
cd "$out"

# The source: 64 x 64 pixels, red growing to the right, green downwards, blue along the diagonal.
convert -size 64x64 xc:black -channel R -fx 'i/(w-1)' -channel G -fx 'j/(h-1)' -channel B -fx '(i+j)/(w+h-2)' \
  +channel -depth 8 -define png:color-type=2 source.png

# golden <name> <brightness %> <contrast %> <gamma> [<single colour as RRGGBB>]
golden() {
  local name=$1 b=$2 k=$3 g=$4 mono=${5:-}
  local m cr=0 cg=0 cb=0
  if [ -n "$mono" ]; then cr=$((16#${mono:0:2})) cg=$((16#${mono:2:2})) cb=$((16#${mono:4:2})); fi
  m=$(awk -v b="$b" -v k="$k" -v mono="$mono" -v cr="$cr" -v cg="$cg" -v cb="$cb" 'BEGIN {
    b /= 100; k /= 100; s = b - k / 2; if (s > 1) s = 1; if (s < -1) s = -1;
    if (mono == "") { d = 1 + k; o = 0; c[0] = c[1] = c[2] = 0 }
    else {
      d = 0.33 + k; o = 0.33; c[0] = cr / 255; c[1] = cg / 255; c[2] = cb / 255;
    }
    for (r = 0; r < 3; ++r) {
      line = "";
      for (col = 0; col < 3; ++col) line = line sprintf("%.6f ", r == col ? d : o);
      printf "%s0 0 %.6f ", line, s + c[r];
    }
    printf "0 0 0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1";
  }')
  convert source.png -color-matrix "$m" -gamma "$g" -depth 8 -define png:color-type=2 "$name.png"
}

golden brightness30 30 0 1.0
golden brightness-40 -40 0 1.0
golden brightness100 100 0 1.0
golden contrast50 0 50 1.0
golden contrast-60 0 -60 1.0
golden gamma2.2 0 0 2.2
golden gamma0.5 0 0 0.5
golden brightness20-contrast30-gamma1.6 20 30 1.6
golden colour402000 0 0 1.0 402000
golden colour2050c0-brightness-20-gamma1.5 -20 0 1.5 2050c0
