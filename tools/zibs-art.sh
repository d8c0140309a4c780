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
# face <W> <H> <fill> <edge> <edge width> <corner radius> <base>: an opaque
# button face, a rounded rectangle on white (the scenes draw the labels).
face() {
  convert -size "$1x$2" xc:white -fill "$3" -stroke "$4" -strokewidth "$5" \
    -draw "roundrectangle 1 1 $(($1 - 2)) $(($2 - 2)) $6 $6" "PNG24:$render/$7.png"
  opaque "$render/$7.png" "$7"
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
face 120 36 '#fde2b8' '#a0522d' 2 10 button
face 120 36 '#f7c873' '#7a3a12' 3 10 button-lit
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
# The design screen (its block of data/zibs/sample.manifest).
# 19, 20: a tab button's face, idle and selected (the caption is a label).
face 110 28 '#e8f0ff' '#2b4c7e' 2 8 tab
face 110 28 '#9cc3ff' '#10264a' 3 8 tab-selected
# 21, 22: the paper under the page with its frame, portrait and landscape.
convert -size 262x398 xc:white -fill none -stroke '#8b5a2b' -strokewidth 6 \
  -draw "rectangle 3 3 258 394" "PNG24:$render/frame-portrait.png"
opaque "$render/frame-portrait.png" frame-portrait
convert -size 352x232 xc:white -fill none -stroke '#8b5a2b' -strokewidth 6 \
  -draw "rectangle 3 3 348 228" "PNG24:$render/frame-landscape.png"
opaque "$render/frame-landscape.png" frame-landscape
# 23 to 32: the pictures of the tab slots' items.
for name in balloon birthday-cake wrapped-gift red-heart star sun rose tulip butterfly sunflower; do
  cutout "$(svg $name 44)" item-$name
done

# --- The preview scene (entries 49 to 59) ---
# 49: its backdrop, a quiet desk blue with a sheet of paper in the corner.
convert -size 640x480 gradient:'#dfe8f2'-'#f7f9fc' \
  "$(svg page-facing-up 48)" -geometry +580+420 -compose over -composite \
  "PNG24:$render/preview-backdrop.png"
opaque "$render/preview-backdrop.png" preview-backdrop
# 50, 51: the first page markers (a soft shadow a little larger than a page) of
# the overview and the magnified view, and 52, 53 the first frames; the
# leaves name the page-shaped markers and frames of entries 60 on instead.
tile 150x226 '#b8bcc4' '#9aa0aa' "roundrectangle 1 1 148 224 6 6" preview-marker
tile 160x242 '#b8bcc4' '#9aa0aa' "roundrectangle 1 1 158 240 6 6" preview-marker-big
# 52, 53: the selection frames, outlines only.
convert -size 150x226 xc:none -fill none -stroke '#e0402a' -strokewidth 4 \
  -draw "roundrectangle 2 2 147 223 6 6" "PNG32:$render/preview-frame.png"
cutout "$render/preview-frame.png" preview-frame
convert -size 160x242 xc:none -fill none -stroke '#e0402a' -strokewidth 4 \
  -draw "roundrectangle 2 2 157 239 6 6" "PNG32:$render/preview-frame-big.png"
cutout "$render/preview-frame-big.png" preview-frame-big
# 54, 55: the views' backgrounds, a pale table top as large as any view's
# surface (the overview's is 4 pixels wider and higher than its pages).
convert -size 640x480 xc:'#eef1f5' "PNG24:$render/preview-table.png"
opaque "$render/preview-table.png" preview-table
convert -size 640x800 xc:'#eef1f5' "PNG24:$render/preview-table-big.png"
opaque "$render/preview-table-big.png" preview-table-big
# 56 to 59: the faces of the print, closer, whole-sheet and back buttons:
# plain faces, since the scene draws each button's label on its face.
for name in print closer whole back; do
  face 76 32 '#fde2b8' '#a0522d' 2 9 preview-$name
done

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
picture tab tab.ppm packed
picture tab-selected tab-selected.ppm packed
picture frame-portrait frame-portrait.ppm packed
picture frame-landscape frame-landscape.ppm packed
EOM
for name in balloon birthday-cake wrapped-gift red-heart star sun rose tulip butterfly sunflower; do
  echo "picture item-$name item-$name.ppm mask=item-$name-mask.pgm packed mode=3" >> "$work/zibs.manifest"
done

# --- Credits scene -----------------------------------------------------------
# 33: the credits backdrop; 34: the credits palette picture, 8 x 8 pixels in
# a 256-entry colour table of its own (only its table is used); 35: the
# credits animation's frame, a star.
convert -size 640x480 gradient:'#1b1f4a'-'#4a2a6a' \
  "$(svg party-popper 96)" -geometry +40+360 -compose over -composite \
  "$(svg glowing-star 48)" -geometry +540+40 -composite \
  "PNG24:$render/credits.png"
opaque "$render/credits.png" credits
awk 'BEGIN { for (i = 0; i < 256; i++) printf "%d %d %d\n", i, int(i / 2), 255 - i }' > "$work/credits.pal"
convert -size 8x8 gradient:white-black -depth 8 "PGM:$work/credits-palette.pgm"
cutout "$(svg glowing-star 64)" credits-star
cat >> "$work/zibs.manifest" <<'EOM'
picture credits credits.ppm packed
picture credits-palette credits-palette.pgm palette=inline:credits.pal
picture credits-star credits-star.ppm mask=credits-star-mask.pgm packed mode=3
EOM

# --- The pick-a-project scene (entries 36 on) ---------------------------------
# 36: the panorama, 1280 x 360, twice the screen's width: hills under a sky
# with landmarks along the way.
convert -size 1280x360 gradient:'#cfe9ff'-'#fff8e6' \
  -fill '#a8d98a' -draw "ellipse 320 390 420 80 0 360" -draw "ellipse 980 400 460 90 0 360" \
  "$(svg mountain 96)" -geometry +200+80 -compose over -composite \
  "$(svg national-park 96)" -geometry +560+90 -composite \
  "$(svg sunrise-over-mountains 96)" -geometry +900+80 -composite \
  "$(svg desert-island 96)" -geometry +1160+100 -composite \
  "PNG24:$render/pap-panorama.png"
opaque "$render/pap-panorama.png" pap-panorama
# 37 to 42: the scroll bar's arrows, right (+1) and left (-1), each normal,
# pressed and disabled.
for dir in right left; do
  cutout "$(svg $dir-arrow 24)" pap-arrow-$dir
  cutout "$(svg $dir-arrow 24 -modulate 80,160)" pap-arrow-$dir-pressed
  cutout "$(svg $dir-arrow 24 -colorspace Gray -level 0,100%,0.5)" pap-arrow-$dir-disabled
done
# 43 to 48: the project buttons (card, calendar, banner, picture, notes) and
# the group buttons' face.
cutout "$(svg envelope 64)" pap-card
cutout "$(svg spiral-calendar 64)" pap-calendar
cutout "$(svg bookmark-tabs 64)" pap-banner
cutout "$(svg framed-picture 64)" pap-picture
cutout "$(svg spiral-notepad 64)" pap-notes
cutout "$(svg memo 40)" pap-group

cat >> "$work/zibs.manifest" <<'EOM'
# The pick-a-project scene's pictures (entries 36 on).
picture pap-panorama pap-panorama.ppm packed
picture pap-arrow-right pap-arrow-right.ppm mask=pap-arrow-right-mask.pgm packed mode=3
picture pap-arrow-right-pressed pap-arrow-right-pressed.ppm mask=pap-arrow-right-pressed-mask.pgm packed mode=3
picture pap-arrow-right-disabled pap-arrow-right-disabled.ppm mask=pap-arrow-right-disabled-mask.pgm packed mode=3
picture pap-arrow-left pap-arrow-left.ppm mask=pap-arrow-left-mask.pgm packed mode=3
picture pap-arrow-left-pressed pap-arrow-left-pressed.ppm mask=pap-arrow-left-pressed-mask.pgm packed mode=3
picture pap-arrow-left-disabled pap-arrow-left-disabled.ppm mask=pap-arrow-left-disabled-mask.pgm packed mode=3
picture pap-card pap-card.ppm mask=pap-card-mask.pgm packed mode=3
picture pap-calendar pap-calendar.ppm mask=pap-calendar-mask.pgm packed mode=3
picture pap-banner pap-banner.ppm mask=pap-banner-mask.pgm packed mode=3
picture pap-picture pap-picture.ppm mask=pap-picture-mask.pgm packed mode=3
picture pap-notes pap-notes.ppm mask=pap-notes-mask.pgm packed mode=3
picture pap-group pap-group.ppm mask=pap-group-mask.pgm packed mode=3
EOM

# The preview scene's pictures (entries 49 to 59).
cat >> "$work/zibs.manifest" <<'EOM'
picture preview-backdrop preview-backdrop.ppm packed
picture preview-marker preview-marker.ppm mask=preview-marker-mask.pgm packed mode=3
picture preview-marker-big preview-marker-big.ppm mask=preview-marker-big-mask.pgm packed mode=3
picture preview-frame preview-frame.ppm mask=preview-frame-mask.pgm packed mode=3
picture preview-frame-big preview-frame-big.ppm mask=preview-frame-big-mask.pgm packed mode=3
picture preview-table preview-table.ppm packed
picture preview-table-big preview-table-big.ppm packed
picture preview-print preview-print.ppm packed
picture preview-closer preview-closer.ppm packed
picture preview-whole preview-whole.ppm packed
picture preview-back preview-back.ppm packed
EOM

# --- The preview's pages (entries 60 to 75) ---
# Each view of each page shape has a page marker, the white sheet of one
# page with a grey edge (the page pictures draw only the items, so the
# marker is the paper the user sees), and a selection frame of the same
# size: a half of a landscape sheet (cards, albums), a portrait sheet
# (posters), an envelope and a sheet for the screen; overview, then
# magnified, for each. Sizes are the pages' sizes in the geometry of
# data/zibs/sample.manifest's preview block.
for page in half:160x247:250x386 portrait:280x362:500x647 envelope:440x191:500x217 screen:360x240:500x333; do
  IFS=: read -r shape small big <<< "$page"
  for view in "overview $small" "magnified $big"; do
    set -- $view
    w=${2%x*} h=${2#*x}
    convert -size "$2" xc:white -fill none -stroke '#a8adb6' -strokewidth 2 \
      -draw "rectangle 0 0 $((w - 1)) $((h - 1))" "PNG24:$render/page-$shape-$1.png"
    opaque "$render/page-$shape-$1.png" page-$shape-$1
    convert -size "$2" xc:none -fill none -stroke '#e0402a' -strokewidth 4 \
      -draw "rectangle 2 2 $((w - 3)) $((h - 3))" "PNG32:$render/page-frame-$shape-$1.png"
    cutout "$render/page-frame-$shape-$1.png" page-frame-$shape-$1
    echo "picture page-$shape-$1 page-$shape-$1.ppm packed" >> "$work/zibs.manifest"
    echo "picture page-frame-$shape-$1 page-frame-$shape-$1.ppm mask=page-frame-$shape-$1-mask.pgm packed mode=3" \
      >> "$work/zibs.manifest"
  done
done

# --- The Get Photos dialog (entries 76 and 77) ---
# 76: its panel, a photo corner card with a picture and a camera; the
# buttons use the push buttons' faces (1, 2) with the program's labels.
convert -size 340x200 xc:none -fill '#fff8ec' -stroke '#a0522d' -strokewidth 3 \
  -draw "roundrectangle 1 1 338 198 14 14" \
  "$(svg framed-picture 40)" -geometry +16+12 -compose over -composite \
  "$(svg camera 40)" -geometry +284+12 -composite \
  "PNG32:$render/photo-dialog.png"
cutout "$render/photo-dialog.png" photo-dialog
# 77: in the scan button's place when no scanner can be used: a greyed face
# with a camera under a no-entry sign.
convert -size 120x36 xc:white -fill '#e4e4e4' -stroke '#9a9a9a' -strokewidth 2 \
  -draw "roundrectangle 1 1 118 34 10 10" \
  "$(svg camera 28 -colorspace Gray)" -geometry +46+4 -compose over -composite \
  "$(svg prohibited 20)" -geometry +62+14 -composite \
  "PNG24:$render/photo-no-scanner.png"
opaque "$render/photo-no-scanner.png" photo-no-scanner
cat >> "$work/zibs.manifest" <<'EOM'
picture photo-dialog photo-dialog.ppm mask=photo-dialog-mask.pgm packed mode=3
picture photo-no-scanner photo-no-scanner.ppm packed
EOM

# --- The design screen's small tool faces (entries 78 to 81) ---
# 78, 79: the text styles' and photo steps' faces, idle and selected (their
# captions are labels); 80, 81: the text tab's headline button, normal and
# highlighted (the scene draws its label).
face 44 28 '#e8f0ff' '#2b4c7e' 2 7 tool
face 44 28 '#9cc3ff' '#10264a' 3 7 tool-selected
face 110 28 '#fde2b8' '#a0522d' 2 8 headline
face 110 28 '#f7c873' '#7a3a12' 3 8 headline-lit
cat >> "$work/zibs.manifest" <<'EOM'
picture tool tool.ppm packed
picture tool-selected tool-selected.ppm packed
picture headline headline.ppm packed
picture headline-lit headline-lit.ppm packed
EOM

# --- The two-sided card's preview sheets (entries 82 and 83) ---
# A whole landscape sheet, white with a grey edge, as the overview (with
# the table top along its right and bottom) and the magnified view show it:
# its sides hold a spread across the sheet and pages on its halves, so the
# sheet is the background and the pages get no markers of their own.
convert -size 324x251 xc:'#eef1f5' -fill white -stroke '#a8adb6' -strokewidth 2 \
  -draw "rectangle 0 0 319 246" "PNG24:$render/sheet-overview.png"
opaque "$render/sheet-overview.png" sheet-overview
convert -size 500x386 xc:white -fill none -stroke '#a8adb6' -strokewidth 2 \
  -draw "rectangle 0 0 499 385" "PNG24:$render/sheet-magnified.png"
opaque "$render/sheet-magnified.png" sheet-magnified
cat >> "$work/zibs.manifest" <<'EOM'
picture sheet-overview sheet-overview.ppm packed
picture sheet-magnified sheet-magnified.ppm packed
EOM

# --- The text tab's size and colour buttons, the font list's plate (entries 84 to 110) ---
# 84, 85: the size buttons' faces, idle and selected: the tool faces made
# narrower, so that five fit in a row (their captions are labels).
face 34 28 '#e8f0ff' '#2b4c7e' 2 7 size
face 34 28 '#9cc3ff' '#10264a' 3 7 size-selected
cat >> "$work/zibs.manifest" <<'EOM'
picture size size.ppm packed
picture size-selected size-selected.ppm packed
EOM
# 86 to 97 and 98 to 109: the colour buttons, idle and selected: a swatch of
# each colour of the design screen's colour table, in its order (the last
# is the table's near white), with the tool faces' edges; a selected swatch
# has the selected edge and a white ring inside it.
colours=(000000 000080 800080 0000ff 008000 ff00ff ff0000 008080 00ff00 00ffff ffff00 fffffe)
for i in "${!colours[@]}"; do
  face 28 28 "#${colours[$i]}" '#2b4c7e' 2 6 colour$i
done
for i in "${!colours[@]}"; do
  convert -size 28x28 xc:white -fill "#${colours[$i]}" -stroke '#10264a' -strokewidth 3 \
    -draw "roundrectangle 1 1 26 26 6 6" -fill none -stroke white -strokewidth 2 \
    -draw "roundrectangle 5 5 22 22 4 4" "PNG24:$render/colour$i-selected.png"
  opaque "$render/colour$i-selected.png" colour$i-selected
done
for i in "${!colours[@]}"; do echo "picture colour$i colour$i.ppm packed"; done >> "$work/zibs.manifest"
for i in "${!colours[@]}"; do echo "picture colour$i-selected colour$i-selected.ppm packed"; done >> "$work/zibs.manifest"
# 110: the plate under the font list's face, a tool face as wide as the
# list (the list draws only the face's name on it).
face 158 26 '#e8f0ff' '#2b4c7e' 2 7 font-plate
echo "picture font-plate font-plate.ppm packed" >> "$work/zibs.manifest"

# --- The text editor frame's icon and the overflow mark (entries 111 to 113) ---
# 111, 112: the close box in the frame's title bar, and the same box pressed
# (shown while the pointer holds it, before the frame closes); 113: the mark
# a text visual shows in its bottom-right corner when the text does not fit
# its box (a red tab with a white plus).
convert -size 16x16 xc:'#5d9231' -fill white -stroke '#2f4a19' -strokewidth 1 \
  -draw "rectangle 1 1 14 14" -stroke '#2f4a19' -strokewidth 2 \
  -draw "line 5 5 10 10" -draw "line 10 5 5 10" "PNG24:$render/frame-close.png"
opaque "$render/frame-close.png" frame-close
convert -size 16x16 xc:'#5d9231' -fill '#2f4a19' -stroke '#2f4a19' -strokewidth 1 \
  -draw "rectangle 1 1 14 14" -stroke white -strokewidth 2 \
  -draw "line 5 5 10 10" -draw "line 10 5 5 10" "PNG24:$render/frame-closing.png"
opaque "$render/frame-closing.png" frame-closing
convert -size 14x14 xc:'#d62828' -fill none -stroke white -strokewidth 2 \
  -draw "line 7 3 7 10" -draw "line 3 7 10 7" "PNG24:$render/text-overflow.png"
opaque "$render/text-overflow.png" text-overflow
cat >> "$work/zibs.manifest" <<'EOM'
picture frame-close frame-close.ppm packed
picture frame-closing frame-closing.ppm packed
picture text-overflow text-overflow.ppm packed
EOM
