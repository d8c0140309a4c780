#!/usr/bin/env bash
# tavik-art.sh: makes the pictures of edition Tavik's first picture file
# (GRELPIC.PIC: the title scene's panorama and buttons, the scroll bar's
# thumb and arrows, the credits' picture) from the art set that
# tools/install-deps.sh installs, as netpbm images and the manifest that
# tavik-pack reads (which dithers them into the edition's colour table).
#
#   tavik-art.sh <art folder> <work folder>
#
# <art folder> holds the art set's flat SVG pictures (<name>.svg). Into
# <work folder> it writes grelpic.manifest (file number 0) beside the
# images. The entry indexes are those the script file's leaves and
# animations name. Every step is a plain function of its inputs, so every
# build writes the same bytes.
set -euo pipefail

. "$(dirname "$0")/art-lib.sh"
art_begin tavik-art "$@"

# place <name> <size> <x> <y>: composite arguments that lay the picture
# over the image being made.
place() {
  echo "$(svg "$1" "$2") -geometry +$3+$4 -composite"
}
# 0: the credits' picture (and the screen's first colours): an evening sky
# with fireworks and confetti.
# shellcheck disable=SC2046
convert -size 640x480 gradient:'#1d1b4f'-'#6a3f8f' \
  $(place fireworks 160 40 30) $(place fireworks 120 470 60) $(place sparkles 64 300 40) \
  $(place confetti-ball 96 60 340) $(place party-popper 96 484 340) $(place glowing-star 48 250 380) \
  "PNG24:$render/credits.png"
opaque "$render/credits.png" credits
# 1: what hops: the intro's and the quit's star, the scroll bar's thumb and
# arrows.
cutout "$(svg glowing-star 64)" star
# 2: the title's panorama, twice the screen's width: a spring day over a
# village, scrolled by the bar.
# shellcheck disable=SC2046
convert -size 1280x400 gradient:'#8fd3ff'-'#e9f7ff' \
  -fill '#8cc96b' -draw "ellipse 300 430 420 120 0 360" \
  -fill '#7dbb5c' -draw "ellipse 980 440 460 130 0 360" \
  $(place sun-with-face 96 40 20) $(place cloud 120 240 30) $(place cloud 96 760 50) $(place rainbow 160 1040 40) \
  $(place kite 64 560 40) $(place bird 40 420 90) $(place bird 32 900 110) $(place butterfly 40 680 250) \
  $(place house-with-garden 150 120 210) $(place deciduous-tree 130 320 230) $(place evergreen-tree 120 860 240) \
  $(place house 130 1000 230) $(place deciduous-tree 110 1150 250) \
  $(place tulip 48 500 330) $(place sunflower 64 580 310) $(place tulip 48 660 330) $(place blossom 40 740 340) \
  $(place mushroom 40 40 350) $(place four-leaf-clover 36 1220 350) \
  "PNG24:$render/panorama.png"
opaque "$render/panorama.png" panorama
# 3: the title's buttons' face (the program writes each label on it).
convert -size 120x40 xc:'#8fd3ff' -fill '#fff1c9' -stroke '#b5651d' -strokewidth 2 \
  -draw "roundrectangle 1 1 118 38 12 12" "PNG24:$render/button.png"
opaque "$render/button.png" button

# Design screen (pictures 4 to 10): 4 the frame around the page (clear
# inside), 5 to 10 the clip-art tab's pictures (the clip art the slots
# place: balloon, heart, cake, gift, rainbow, butterfly).
convert -size 360x400 xc:none -fill none -stroke '#b5651d' -strokewidth 6 \
  -draw "roundrectangle 3 3 356 396 14 14" "PNG32:$render/page-frame.png"
cutout "$render/page-frame.png" page-frame
for clip in balloon red-heart birthday-cake wrapped-gift rainbow butterfly; do
  cutout "$(svg "$clip" 48)" "tab-$clip"
done

cat > "$work/grelpic.manifest" <<'EOM'
# GRELPIC.PIC: edition Tavik's first picture file, made by
# tools/tavik-art.sh from the art set; the script file names its pictures
# by index (collection 0).
kind pictures
file-number 0
image credits.ppm opaque
image star.ppm mask=star-mask.pgm encoded
image panorama.ppm opaque
image button.ppm opaque
image page-frame.ppm mask=page-frame-mask.pgm encoded
image tab-balloon.ppm mask=tab-balloon-mask.pgm
image tab-red-heart.ppm mask=tab-red-heart-mask.pgm
image tab-birthday-cake.ppm mask=tab-birthday-cake-mask.pgm
image tab-wrapped-gift.ppm mask=tab-wrapped-gift-mask.pgm
image tab-rainbow.ppm mask=tab-rainbow-mask.pgm
image tab-butterfly.ppm mask=tab-butterfly-mask.pgm
EOM

# Design screen, second part (pictures 11 to 13 and 1259): 11 the small star
# of the tabs' upright scroll bar (thumb and arrows), 12 the mark of a text
# longer than its box, 13 the frame around a landscape page (clear inside),
# 14 and 15 the edited text frame's icon and closing picture (a pencil, a
# check mark), 1259 the dotted tile of the frames drawn around the texts on
# the page.
cutout "$(svg glowing-star 32)" small-star
cutout "$(svg plus 20)" text-more
cutout "$(svg pencil 12)" frame-icon
cutout "$(svg check-mark 12)" frame-closing
convert -size 400x320 xc:none -fill none -stroke '#b5651d' -strokewidth 6 \
  -draw "roundrectangle 3 3 396 316 14 14" "PNG32:$render/landscape-frame.png"
cutout "$render/landscape-frame.png" landscape-frame
convert -size 2x2 xc:white -fill '#b5651d' -draw "point 0,0" -draw "point 1,1" "PNG24:$render/text-frame.png"
opaque "$render/text-frame.png" text-frame
cat >> "$work/grelpic.manifest" <<'EOM'
at 11
image small-star.ppm mask=small-star-mask.pgm encoded
image text-more.ppm mask=text-more-mask.pgm
image landscape-frame.ppm mask=landscape-frame-mask.pgm encoded
image frame-icon.ppm mask=frame-icon-mask.pgm
image frame-closing.ppm mask=frame-closing-mask.pgm
at 1259
image text-frame.ppm opaque
EOM
