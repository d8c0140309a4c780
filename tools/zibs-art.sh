#!/usr/bin/env bash
# zibs-art.sh: makes the pictures of edition Zibs' sample scene (the scene
# leaves of data/zibs/sample.manifest) from the art set that
# tools/install-deps.sh installs, as netpbm images and the manifest that
# picture-pack reads.
#
#   zibs-art.sh <art folder> <work folder>
#
# <art folder> holds the art set's flat SVG pictures (<name>.svg). Into
# <work folder> it writes zibs.manifest (file number 300) beside the images.
# The entry indexes are those the sample's leaves and animation scripts name
# (picture id 300 x 65536 + index). As tools/program-art.sh, every step is a
# plain function of its inputs, so every build writes the same bytes.
set -euo pipefail

. "$(dirname "$0")/art-lib.sh"
art_begin zibs-art "$@"

# tile <size WxH> <fill> <edge> <draw> <base>: a drawn part with transparency.
tile() {
  convert -size "$1" xc:none -fill "$2" -stroke "$3" -strokewidth 2 -draw "$4" "PNG32:$render/$5.png"
  cutout "$render/$5.png" "$5"
}

# 0: the backdrop, a spring meadow with room for the items.
convert -size 640x480 gradient:'#bfe6ff'-'#f4fbff' \
  -fill '#9ad17a' -draw "ellipse 320 520 420 90 0 360" \
  "$(svg sun-with-face 64)" -geometry +16+12 -compose over -composite \
  "$(svg cloud 80)" -geometry +430+8 -composite \
  "$(svg tulip 48)" -geometry +24+420 -composite \
  "$(svg sunflower 56)" -geometry +96+410 -composite \
  "PNG24:$render/backdrop.png"
opaque "$render/backdrop.png" backdrop
# 1, 2: the push buttons' face, normal and highlighted (the label is drawn
# on by the scene).
convert -size 120x36 xc:white -fill '#fde2b8' -stroke '#a0522d' -strokewidth 2 \
  -draw "roundrectangle 1 1 118 34 10 10" "PNG24:$render/button.png"
opaque "$render/button.png" button
convert -size 120x36 xc:white -fill '#f7c873' -stroke '#7a3a12' -strokewidth 3 \
  -draw "roundrectangle 1 1 118 34 10 10" "PNG24:$render/button-lit.png"
opaque "$render/button-lit.png" button-lit
# 3: the shift hot spot; 4, 5: the two-picture hot spot, normal and lit.
cutout "$(svg glowing-star 48)" star
cutout "$(svg wrapped-gift 48)" gift
cutout "$(svg wrapped-gift 48 -modulate 120,140)" gift-lit
# 6 to 8: the animated button's looks: idle, pressed, selected (its cue).
cutout "$(svg balloon 56)" balloon
cutout "$(svg balloon 56 -modulate 100,100,160)" balloon-pressed
cutout "$(svg party-popper 56)" popper
# 9 to 14: the scroll bar's arrows, up and down, each normal, pressed and
# disabled.
for dir in up down; do
  cutout "$(svg $dir-arrow 24)" arrow-$dir
  cutout "$(svg $dir-arrow 24 -modulate 80,160)" arrow-$dir-pressed
  cutout "$(svg $dir-arrow 24 -colorspace Gray -level 0,100%,0.5)" arrow-$dir-disabled
done
# 15 to 17: the thumb, a turtle: at rest, walking (leaning on), carried.
cutout "$(svg turtle 24)" thumb
cutout "$(svg turtle 24 -background none -virtual-pixel transparent -distort SRT 12,12\ 1\ -12)" thumb-walk
cutout "$(svg turtle 24 -modulate 100,60)" thumb-carried
# 18: the track, 24 x 200.
tile 24x200 '#fff4d6' '#a0522d' "roundrectangle 6 1 17 198 5 5" track

# --- The preview scene (entries 19 to 29) ---
# 19: its backdrop, a quiet desk blue with a sheet of paper in the corner.
convert -size 640x480 gradient:'#dfe8f2'-'#f7f9fc' \
  "$(svg page-facing-up 48)" -geometry +580+420 -compose over -composite \
  "PNG24:$render/preview-backdrop.png"
opaque "$render/preview-backdrop.png" preview-backdrop
# 20, 21: the page markers (a soft shadow a little larger than a page) of
# the overview and the magnified view.
tile 150x226 '#b8bcc4' '#9aa0aa' "roundrectangle 1 1 148 224 6 6" preview-marker
tile 160x242 '#b8bcc4' '#9aa0aa' "roundrectangle 1 1 158 240 6 6" preview-marker-big
# 22, 23: the selection frames, outlines only.
convert -size 150x226 xc:none -fill none -stroke '#e0402a' -strokewidth 4 \
  -draw "roundrectangle 2 2 147 223 6 6" "PNG32:$render/preview-frame.png"
cutout "$render/preview-frame.png" preview-frame
convert -size 160x242 xc:none -fill none -stroke '#e0402a' -strokewidth 4 \
  -draw "roundrectangle 2 2 157 239 6 6" "PNG32:$render/preview-frame-big.png"
cutout "$render/preview-frame-big.png" preview-frame-big
# 24, 25: the views' backgrounds, a pale table top.
convert -size 284x344 xc:'#eef1f5' "PNG24:$render/preview-table.png"
opaque "$render/preview-table.png" preview-table
convert -size 300x760 xc:'#eef1f5' "PNG24:$render/preview-table-big.png"
opaque "$render/preview-table-big.png" preview-table-big
# 26 to 29: the buttons' pictures: print, closer, whole sheet, back.
cutout "$(svg printer 40)" preview-print
cutout "$(svg magnifying-glass-tilted-right 40)" preview-closer
cutout "$(svg framed-picture 40)" preview-whole
cutout "$(svg back-arrow 40)" preview-back

cat > "$work/zibs.manifest" <<'EOM'
# Zibs/Sample.mmp: the pictures of the Zibs sample scene, made by
# tools/zibs-art.sh; the leaves name them as 300 x 65536 + index.
file-number 300
picture backdrop backdrop.ppm packed
picture button button.ppm packed
picture button-lit button-lit.ppm packed
picture star star.ppm mask=star-mask.pgm packed mode=3
picture gift gift.ppm mask=gift-mask.pgm packed mode=3
picture gift-lit gift-lit.ppm mask=gift-lit-mask.pgm packed mode=3
picture balloon balloon.ppm mask=balloon-mask.pgm packed mode=3
picture balloon-pressed balloon-pressed.ppm mask=balloon-pressed-mask.pgm packed mode=3
picture popper popper.ppm mask=popper-mask.pgm packed mode=3
picture arrow-up arrow-up.ppm mask=arrow-up-mask.pgm packed mode=3
picture arrow-up-pressed arrow-up-pressed.ppm mask=arrow-up-pressed-mask.pgm packed mode=3
picture arrow-up-disabled arrow-up-disabled.ppm mask=arrow-up-disabled-mask.pgm packed mode=3
picture arrow-down arrow-down.ppm mask=arrow-down-mask.pgm packed mode=3
picture arrow-down-pressed arrow-down-pressed.ppm mask=arrow-down-pressed-mask.pgm packed mode=3
picture arrow-down-disabled arrow-down-disabled.ppm mask=arrow-down-disabled-mask.pgm packed mode=3
picture thumb thumb.ppm mask=thumb-mask.pgm packed mode=3
picture thumb-walk thumb-walk.ppm mask=thumb-walk-mask.pgm packed mode=3
picture thumb-carried thumb-carried.ppm mask=thumb-carried-mask.pgm packed mode=3
picture track track.ppm mask=track-mask.pgm packed mode=3
EOM

# The preview scene's pictures (entries 19 to 29).
cat >> "$work/zibs.manifest" <<'EOM'
picture preview-backdrop preview-backdrop.ppm packed
picture preview-marker preview-marker.ppm mask=preview-marker-mask.pgm packed mode=3
picture preview-marker-big preview-marker-big.ppm mask=preview-marker-big-mask.pgm packed mode=3
picture preview-frame preview-frame.ppm mask=preview-frame-mask.pgm packed mode=3
picture preview-frame-big preview-frame-big.ppm mask=preview-frame-big-mask.pgm packed mode=3
picture preview-table preview-table.ppm packed
picture preview-table-big preview-table-big.ppm packed
picture preview-print preview-print.ppm mask=preview-print-mask.pgm packed mode=3
picture preview-closer preview-closer.ppm mask=preview-closer-mask.pgm packed mode=3
picture preview-whole preview-whole.ppm mask=preview-whole-mask.pgm packed mode=3
picture preview-back preview-back.ppm mask=preview-back-mask.pgm packed mode=3
EOM
