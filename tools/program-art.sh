#!/usr/bin/env bash
# program-art.sh: makes the pictures and sounds of the program's own scenes
# (intro, credits, the design scene's background and tool bar) from the art
# set and the sound set that tools/install-deps.sh installs, as netpbm images,
# WAV files and the manifests that picture-pack and sound-pack read.
#
#   program-art.sh <art folder> <sound folder> <work folder>
#
# <art folder> holds the art set's flat SVG pictures (<name>.svg), <sound
# folder> the sound set's Ogg files (<name>.oga). Into <work folder> it
# writes scenes/scenes.manifest (the intro and credits pictures, file 0),
# design/design.manifest (the design scene's pictures, file 200) and
# sounds/effects.manifest (the effect sounds, file 1712), each beside the
# files it names. The entry indexes are those that the scripts of
# data/scripts/ and the design scene name; unused indexes below the highest
# one hold a one-pixel clear picture or a one-sample sound, since entries of a
# resource file are numbered from 0 without gaps.
#
# Every step is a plain function of its inputs: the SVGs are rendered by
# rsvg-convert, composed by ImageMagick with fixed fonts from the Debian
# font packages, and the sounds converted by sox without dither, so every
# build writes the same bytes.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: program-art.sh <art folder> <sound folder> <work folder>" >&2
  exit 2
fi
art=$1
sounds=$2
work=$3

# Debian's ImageMagick by its own name, so that no other convert on the
# path stands in for it.
magick=$(command -v convert-im6.q16 || command -v convert || true)
for tool in rsvg-convert "$magick" sox; do
  command -v "$tool" >/dev/null || { echo "program-art: ${tool:-convert} is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
convert() { "$magick" "$@"; }
[ -d "$art" ] || { echo "program-art: no art set in $art (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -d "$sounds" ] || { echo "program-art: no sound set in $sounds (tools/install-deps.sh installs it)" >&2; exit 1; }

# One thread and no caches outside the work folder: the same pixels always.
export MAGICK_THREAD_LIMIT=1 MAGICK_TEMPORARY_PATH="$work"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
plain=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for font in "$bold" "$plain"; do
  [ -f "$font" ] || { echo "program-art: font $font is missing (fonts-dejavu-core)" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/render" "$work/scenes" "$work/design" "$work/sounds"
render=$work/render

# --- Helpers ---------------------------------------------------------------------------------

# svg <name> <size> [<ImageMagick options>...]: the art set's picture rendered
# into a square of size pixels (then the options applied), as a PNG with
# transparency in the render folder; prints its path.
svg() {
  local name=$1 size=$2
  shift 2
  local out
  out=$render/$name-$size-$(echo "$*" | md5sum | cut -c1-8).png
  [ -f "$art/$name.svg" ] || { echo "program-art: $art/$name.svg is missing" >&2; exit 1; }
  rsvg-convert -w "$size" -h "$size" "$art/$name.svg" -o "$render/raw.png"
  if [ $# -gt 0 ]; then
    convert "$render/raw.png" "$@" "PNG32:$out"
  else
    convert "$render/raw.png" "PNG32:$out"
  fi
  echo "$out"
}

# cutout <png> <folder>/<base>: a 32-bit picture with its transparency mask
# (<base>.ppm and <base>-mask.pgm; the mask's 0 is opaque, 255 clear).
cutout() {
  convert "$1" -alpha off -depth 8 "PPM:$2.ppm"
  convert "$1" -alpha extract -negate -depth 8 "PGM:$2-mask.pgm"
}

# opaque <png or image> <folder>/<base>: a picture without transparency.
opaque() {
  convert "$1" -background white -alpha remove -alpha off -depth 8 "PPM:$2.ppm"
}

# The one-pixel clear picture that fills unused indexes.
convert -size 1x1 xc:black -depth 8 "PPM:$work/scenes/unused.ppm"
convert -size 1x1 xc:white -depth 8 "PGM:$work/scenes/unused-mask.pgm"
cp "$work/scenes/unused.ppm" "$work/scenes/unused-mask.pgm" "$work/design/"

# title <text> <point size> <fill> <outline> <out png>: a line of text with a
# coloured outline and a soft shadow, trimmed, with transparency.
title() {
  convert -background none -font "$bold" -pointsize "$2" \
    \( -fill "$4" -stroke "$4" -strokewidth $(($2 / 8)) label:"$1" \) \
    \( -fill "$3" -stroke none label:"$1" \) -gravity center -compose over -composite \
    \( +clone -background '#00000080' -shadow 60x3+4+5 \) +swap -background none -layers merge +repage \
    "PNG32:$5"
}

# --- Intro: the title over a spring sky, balloons rising, a butterfly --------------------------

s=$work/scenes
# The edition's name is not drawn here: the program writes its own name over
# the free band below the rainbows (stage rows 250 to 340).
convert -font "$bold" -pointsize 28 -background none -fill '#1d4f7a' \
  label:"Cards, calendars and crafts to make and print" "PNG32:$render/subtitle.png"

convert -size 800x600 gradient:'#5fb4f0'-'#dff3ff' \
  \( -size 800x600 xc:none -fill '#8fd16a' -draw "ellipse 160 650 420 150 0 360" \
     -fill '#6cc04a' -draw "ellipse 640 660 420 160 0 360" \) -compose over -composite \
  "$(svg rainbow 300 -trim +repage)" -gravity north -geometry -128+110 -compose over -composite \
  "$(svg rainbow 300 -trim +repage -flop)" -geometry +128+110 -composite -gravity northwest \
  "$(svg sun-with-face 120)" -geometry +28+24 -composite \
  "$(svg cloud 150)" -geometry +600+20 -composite \
  "$(svg cloud 100)" -geometry +20+170 -composite \
  -fill '#ffffffd0' -draw "roundrectangle 20 352 780 400 22 22" \
  "$render/subtitle.png" -gravity north -geometry +0+360 -composite -gravity northwest \
  "$(svg tulip 72)" -geometry +40+500 -composite \
  "$(svg sunflower 90)" -geometry +110+470 -composite \
  "$(svg tulip 64)" -geometry +690+515 -composite \
  "$(svg cherry-blossom 56)" -geometry +620+530 -composite \
  "$(svg house-with-garden 110)" -geometry +500+450 -composite \
  "PNG24:$render/intro-backdrop.png"
opaque "$render/intro-backdrop.png" "$s/intro-backdrop"
cutout "$(svg balloon 96)" "$s/balloon-red"
cutout "$(svg balloon 88 -modulate 100,100,160)" "$s/balloon-blue"
cutout "$(svg balloon 80 -modulate 100,100,60)" "$s/balloon-green"
cutout "$(svg butterfly 72)" "$s/butterfly"
cutout "$(svg butterfly 72 -resize 55%x100% -background none -gravity center -extent 72x72)" "$s/butterfly-flap"
cutout "$(svg sparkles 64)" "$s/sparkles"
cutout "$(svg party-popper 110)" "$s/party-popper"
cutout "$(svg confetti-ball 90)" "$s/confetti"

# --- Credits: thanks and credits under an evening sky, a shooting star -------------------------
# The edition's name above the credits' lines (stage rows 206 to 240) is the
# program's own, as on the intro.

title "Thank you!" 72 '#ffe066' '#7a2f12' "$render/thanks.png"
convert -background none -font "$plain" -pointsize 21 -fill white -gravity center -interline-spacing 6 \
  label:"Pictures: Fluent Emoji (MIT licence)\nSounds: freedesktop.org sound theme,\nDr. Richard Boulanger et al. (CC BY 3.0)\nMade with care for young card makers" \
  "PNG32:$render/credits-text.png"
convert -size 800x600 gradient:'#1b1f5e'-'#f08a5d' \
  "$(svg crescent-moon 110)" -geometry +640+30 -compose over -composite \
  "$(svg star 34)" -geometry +120+60 -composite \
  "$(svg star 26)" -geometry +300+30 -composite \
  "$(svg star 30)" -geometry +520+90 -composite \
  "$(svg star 22)" -geometry +60+210 -composite \
  "$(svg star 24)" -geometry +730+220 -composite \
  "$render/thanks.png" -gravity north -geometry +0+96 -composite \
  "$render/credits-text.png" -gravity north -geometry +0+244 -composite -gravity northwest \
  "$(svg wrapped-gift 84)" -geometry +60+480 -composite \
  "$(svg birthday-cake 96)" -geometry +640+470 -composite \
  "PNG24:$render/credits-backdrop.png"
opaque "$render/credits-backdrop.png" "$s/credits-backdrop"
cutout "$(svg dizzy 84)" "$s/shooting-star"
cutout "$(svg glowing-star 48)" "$s/glowing-star"
cutout "$(svg teddy-bear 120)" "$s/teddy"
cutout "$(svg teddy-bear 120 -virtual-pixel transparent -distort SRT '60,118 1 -8')" "$s/teddy-leaning"
cutout "$(svg red-heart 56)" "$s/heart"

cat > "$s/scenes.manifest" <<'EOF'
# Scenes.mmp: the pictures of the intro (script 0) and the credits (script 1),
# made by tools/program-art.sh; the scripts name them as id:0:<index>.
file-number 0
picture unused unused.ppm mask=unused-mask.pgm mode=3
picture intro-backdrop intro-backdrop.ppm packed value=1
picture balloon-red balloon-red.ppm mask=balloon-red-mask.pgm packed mode=3 value=2
picture balloon-blue balloon-blue.ppm mask=balloon-blue-mask.pgm packed mode=3 value=3
picture balloon-green balloon-green.ppm mask=balloon-green-mask.pgm packed mode=3 value=4
picture butterfly butterfly.ppm mask=butterfly-mask.pgm packed mode=3 value=5
picture butterfly-flap butterfly-flap.ppm mask=butterfly-flap-mask.pgm packed mode=3 value=6
picture sparkles sparkles.ppm mask=sparkles-mask.pgm packed mode=3 value=7
picture party-popper party-popper.ppm mask=party-popper-mask.pgm packed mode=3 value=8
picture confetti confetti.ppm mask=confetti-mask.pgm packed mode=3 value=9
picture credits-backdrop credits-backdrop.ppm packed value=10
picture shooting-star shooting-star.ppm mask=shooting-star-mask.pgm packed mode=3 value=11
picture glowing-star glowing-star.ppm mask=glowing-star-mask.pgm packed mode=3 value=12
picture teddy teddy.ppm mask=teddy-mask.pgm packed mode=3 value=13
picture teddy-leaning teddy-leaning.ppm mask=teddy-leaning-mask.pgm packed mode=3 value=14
picture heart heart.ppm mask=heart-mask.pgm packed mode=3 value=15
EOF

# --- Design scene: background, bar frames, tool bar buttons, scroll bar parts ------------------

d=$work/design
# The background: a paper-craft table top, the work area in the middle left
# free for the pages, craft tools along the left side.
convert -size 800x600 gradient:'#fff4d6'-'#ffd9a8' \
  -fill '#ffffffc0' -stroke '#e0a060' -strokewidth 3 -draw "roundrectangle 236 96 764 496 18 18" \
  -stroke none -fill '#f7b267' -draw "rectangle 0 0 800 86" \
  -fill '#f4845f' -draw "rectangle 0 86 800 92" \
  "$(svg artist-palette 84)" -geometry +70+140 -compose over -composite \
  "$(svg crayon 72)" -geometry +40+250 -composite \
  "$(svg scissors 72)" -geometry +120+270 -composite \
  "$(svg paintbrush 72)" -geometry +50+360 -composite \
  "$(svg pencil 64)" -geometry +130+380 -composite \
  "$(svg ribbon 72)" -geometry +80+450 -composite \
  "PNG24:$render/design-background.png"
opaque "$render/design-background.png" "$d/background"

# bar <width> <height> <out png>: a rounded bar frame with a border.
bar() {
  convert -size "$1x$2" xc:none -fill '#fde2b8' -stroke '#c8733a' -strokewidth 3 \
    -draw "roundrectangle 2 2 $(($1 - 3)) $(($2 - 3)) 16 16" "PNG32:$3"
}
bar 566 86 "$render/upper-bar.png"
cutout "$render/upper-bar.png" "$d/upper-bar"
bar 572 80 "$render/lower-bar.png"
cutout "$render/lower-bar.png" "$d/lower-bar"

# look_colours <look>: a tool button's fill, edge and icon shift for the
# look (idle, over: lit, pressed: darker, the icon two pixels lower), set in
# the caller's fill, edge and shift.
look_colours() {
  fill=white edge='#c8733a' shift=0
  case $1 in
    over) fill='#fff3a0'; edge='#f08c00' ;;
    pressed) fill='#f7c873'; edge='#a0522d'; shift=2 ;;
  esac
}

# button <icon> <label> <look> <out png> [<sign>]: an 80 x 80 tool button: a rounded
# tile with the icon and its label in the look.
button() {
  local fill edge shift
  look_colours "$3"
  # A plus or minus badge at the top right (the zoom buttons).
  local badge=()
  if [ $# -gt 4 ]; then
    badge=(-fill '#2e9e44' -draw "circle 64 17 64 6" -fill white -pointsize 22 -gravity northeast
           -annotate +9+$((1 + shift)) "$5")
  fi
  convert -size 80x80 xc:none -fill "$fill" -stroke "$edge" -strokewidth 3 \
    -draw "roundrectangle 2 2 77 77 14 14" \
    "$(svg "$1" 46)" -geometry +17+$((6 + shift)) -compose over -composite \
    -font "$bold" -pointsize 12 -fill '#4a2a10' -stroke none -gravity south \
    -annotate +0+$((6 - shift)) "$2" "${badge[@]}" "PNG32:$4"
}
# The animated buttons' pictures: three looks each, from index 8 on in the
# order of this list (index = 8 + 3 x position + look: idle, over, pressed).
buttons=(
  "floppy-disk Save" "open-file-folder Open" "e-mail E-mail" "printer Print" "door Exit"
  "right-arrow-curving-left Undo" "magnifying-glass-tilted-left Zoom_In" "magnifying-glass-tilted-right Zoom_Out"
  "wastebasket Clear"
)
picture_lines=()
for entry in "${buttons[@]}"; do
  icon=${entry%% *}
  label=${entry#* }
  for look in idle over pressed; do
    base=button-${label,,}-$look
    base=${base//_/-}
    sign=()
    case $label in Zoom_In) sign=(+) ;; Zoom_Out) sign=(−) ;; esac
    button "$icon" "${label//_/ }" "$look" "$render/$base.png" "${sign[@]}"
    cutout "$render/$base.png" "$d/$base"
    picture_lines+=("picture $base $base.ppm mask=$base-mask.pgm packed mode=3")
  done
done
# The New button: the same tile, larger.
for look in idle over pressed; do
  button new-button New "$look" "$render/new-$look.png"
  convert "$render/new-$look.png" -resize 86x86 "PNG32:$render/new-$look-big.png"
  cutout "$render/new-$look-big.png" "$d/new-$look"
done

# The tool palettes: the standard palette (232 x 62) and the text palette
# (a 300 x 126 card), each a card with a darker strip along its top (the drag bar)
# and the close button at the strip's right end; the palette buttons (32 x
# 32 tiles with an icon, in the tool buttons' three looks), the close button
# (16 x 16), the style and alignment toggles (26 x 26, off and on in three
# looks each), the colour buttons (20 x 20 swatches in the same six looks), the pictures under the font and size combo boxes (a white
# field and a drop button, closed and open) and the text frame's handles.
palette_card() { # <width> <height> <out base>
  convert -size "$1x$2" xc:none -fill '#fde2b8' -stroke '#c8733a' -strokewidth 2 \
    -draw "roundrectangle 1 1 $(($1 - 2)) $(($2 - 2)) 8 8" \
    -stroke none -fill '#f7b267' -draw "roundrectangle 2 2 $(($1 - 3)) 18 7 7" -draw "rectangle 2 10 $(($1 - 3)) 18" \
    -fill '#c8733a' -draw "rectangle 2 18 $(($1 - 3)) 19" \
    -fill '#fff4d6' -draw "rectangle 12 7 15 9" -draw "rectangle 18 7 21 9" -draw "rectangle 24 7 27 9" \
    -draw "rectangle 12 12 15 14" -draw "rectangle 18 12 21 14" -draw "rectangle 24 12 27 14" "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
palette_card 232 62 palette-standard
# Under the style toggles the text palettes' row of colour buttons.
palette_card 300 126 palette-text
# The text palette's combo lists open downwards past the card: the picture
# (the palette's size) runs on below it, clear, so that they show whole.
convert "$render/palette-text.png" -background none -gravity north -extent 300x236 "PNG32:$render/palette-text.png"
cutout "$render/palette-text.png" "$d/palette-text"
# The calendar palette: a taller card for the month and year rows under the
# style toggles and the colour buttons, run on below like the text palette's
# for the font list.
palette_card 300 212 palette-calendar
convert "$render/palette-calendar.png" -background none -gravity north -extent 300x236 "PNG32:$render/palette-calendar.png"
cutout "$render/palette-calendar.png" "$d/palette-calendar"
# look <look>: the fill, edge and downward shift of a look (idle, over,
# pressed; on-idle, on-over, on-pressed for a toggle that is on).
look() {
  case $1 in
    idle) echo "white #c8733a 0" ;;
    over) echo "#fff3a0 #f08c00 0" ;;
    pressed) echo "#f7c873 #a0522d 1" ;;
    on-idle) echo "#f7c873 #a0522d 1" ;;
    on-over) echo "#ffd98a #f08c00 1" ;;
    on-pressed) echo "#e9a94e #a0522d 2" ;;
  esac
}
palette_button() { # <icon> <look> <out base>
  local fill edge shift
  read -r fill edge shift <<<"$(look "$2")"
  convert -size 32x32 xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 -draw "roundrectangle 1 1 30 30 7 7" \
    "$(svg "$1" 22)" -geometry +5+$((5 + shift)) -compose over -composite "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
close_button() { # <look> <out base>
  local fill edge shift
  read -r fill edge shift <<<"$(look "$1")"
  convert -size 16x16 xc:none -fill "$fill" -stroke "$edge" -strokewidth 1 -draw "circle 7.5 7.5 7.5 1" \
    "$(svg cross-mark 10)" -geometry +3+$((3 + shift)) -compose over -composite "PNG32:$render/$2.png"
  cutout "$render/$2.png" "$d/$2"
}
# toggle <glyph> <look> <out base>: a 26 x 26 tile with the glyph: the
# letter A (plain), B (bold), I (italic), U (underline), or four lines set
# left, centred or right.
toggle() {
  local fill edge shift
  read -r fill edge shift <<<"$(look "$2")"
  local glyph=()
  case $1 in
    plain) glyph=(-font "$plain" -pointsize 16 -gravity center -annotate +0+$shift A) ;;
    bold) glyph=(-font "$bold" -pointsize 17 -gravity center -annotate +0+$shift B) ;;
    italic) glyph=(-font "$italic" -pointsize 17 -gravity center -annotate +0+$shift I) ;;
    underline) glyph=(-font "$plain" -pointsize 16 -gravity center -annotate +0+$((shift - 1)) U
                      -gravity northwest -draw "rectangle 8 $((20 + shift)) 17 $((21 + shift))") ;;
    left | centre | right)
      local y=7 length
      for length in 15 10 15 8; do
        local x0=5
        case $1 in centre) x0=$((13 - length / 2)) ;; right) x0=$((20 - length)) ;; esac
        glyph+=(-draw "rectangle $x0 $((y + shift)) $((x0 + length)) $((y + 1 + shift))")
        y=$((y + 4))
      done ;;
  esac
  convert -size 26x26 xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 -draw "roundrectangle 1 1 24 24 6 6" \
    -stroke none -fill '#4a2a10' "${glyph[@]}" "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
for lk in idle over pressed; do
  for entry in "wastebasket delete" "up-arrow forward" "down-arrow backward" "left-right-arrow flip-h" \
               "up-down-arrow flip-v" "clockwise-vertical-arrows turn"; do
    palette_button "${entry%% *}" "$lk" "palette-${entry#* }-$lk"
  done
  close_button "$lk" "palette-close-$lk"
done
# The calendar palette's steppers: an earlier and a later month or year.
for lk in idle over pressed; do
  palette_button left-arrow "$lk" "palette-earlier-$lk"
  palette_button right-arrow "$lk" "palette-later-$lk"
done
italic=/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf
[ -f "$italic" ] || italic=$plain
for lk in idle over pressed on-idle on-over on-pressed; do
  for glyph in plain bold italic underline left centre right; do toggle "$glyph" "$lk" "toggle-$glyph-$lk"; done
done
# The colour buttons: 20 x 20 tiles in the toggles' six looks, each with a
# swatch of its colour framed in dark grey (so that white shows on the
# card), in the order and the red, green and blue of the colour table
# (data/scripts/text-colours.table).
colours=("#000000" "#787878" "#ffffff" "#d62728" "#f07d14" "#dea500" "#228b22" "#008c8c" "#1f64c8"
         "#19286e" "#823caa" "#e15096")
swatch() { # <colour> <look> <out base>
  local fill edge shift
  read -r fill edge shift <<<"$(look "$2")"
  convert -size 20x20 xc:none -fill "$fill" -stroke "$edge" -strokewidth 2 -draw "roundrectangle 1 1 18 18 5 5" \
    -fill "$1" -stroke '#4a4a4a' -strokewidth 1 -draw "rectangle 3.5 $((3 + shift)).5 15.5 $((15 + shift)).5" \
    "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
for c in "${!colours[@]}"; do
  for lk in idle over pressed on-idle on-over on-pressed; do swatch "${colours[$c]}" "$lk" "colour-$c-$lk"; done
done
combo_picture() { # <width> <look> <out base>: a white field and a drop button at its right
  local w=$1 fill edge shift
  read -r fill edge shift <<<"$(look "$2")"
  convert -size "${w}x30" xc:none -fill white -stroke '#a0522d' -strokewidth 1 -draw "rectangle 1 4 $((w - 21)) 26" \
    -fill "$fill" -stroke "$edge" -strokewidth 2 -draw "roundrectangle $((w - 20)) 4 $((w - 2)) 26 4 4" \
    -stroke none -fill '#a0522d' -draw "polygon $((w - 15)),$((12 + shift)) $((w - 7)),$((12 + shift)) $((w - 11)),$((18 + shift))" \
    "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
combo_picture 136 idle combo-font
combo_picture 136 pressed combo-font-open
combo_picture 66 idle combo-size
combo_picture 66 pressed combo-size-open
# The text frame's handles: the move handles (a blue square, lighter while
# dragged) and the resize handles (the selection frame's square).
convert -size 10x10 xc:'#1d4f7a' +antialias -fill '#8fc3ea' -draw "rectangle 2 2 7 7" -alpha set "PNG32:$render/text-move.png"
cutout "$render/text-move.png" "$d/text-move"
convert -size 10x10 xc:'#1d4f7a' +antialias -fill '#fff3a0' -draw "rectangle 2 2 7 7" -alpha set "PNG32:$render/text-move-grabbed.png"
cutout "$render/text-move-grabbed.png" "$d/text-move-grabbed"

# Scroll bar parts: arrows (normal and pressed), thumb (normal and pressed),
# track; the arrow pictures beside the bars.
part() { # <size WxH> <fill> <draw> <out base>
  convert -size "$1" xc:none -fill "$2" -stroke '#a0522d' -strokewidth 2 -draw "$3" "PNG32:$render/$4.png"
  cutout "$render/$4.png" "$d/$4"
}
part 26x26 '#fde2b8' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 13,6 20,18 6,18" v-up
part 26x26 '#f7c873' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 13,8 20,20 6,20" v-up-pressed
part 26x26 '#fde2b8' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 13,20 20,8 6,8" v-down
part 26x26 '#f7c873' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 13,22 20,10 6,10" v-down-pressed
part 26x40 '#f4845f' "roundrectangle 2 1 23 38 8 8" v-thumb
part 26x40 '#d9603b' "roundrectangle 2 1 23 38 8 8" v-thumb-pressed
part 26x229 '#fff4d6' "roundrectangle 6 1 19 227 6 6" v-track
part 26x26 '#fde2b8' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 6,13 18,6 18,20" h-left
part 26x26 '#f7c873' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 8,13 20,6 20,20" h-left-pressed
part 26x26 '#fde2b8' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 20,13 8,6 8,20" h-right
part 26x26 '#f7c873' "roundrectangle 1 1 24 24 6 6 fill #a0522d polygon 22,13 10,6 10,20" h-right-pressed
part 40x26 '#f4845f' "roundrectangle 1 2 38 23 8 8" h-thumb
part 40x26 '#d9603b' "roundrectangle 1 2 38 23 8 8" h-thumb-pressed
part 249x26 '#fff4d6' "roundrectangle 1 6 247 19 6 6" h-track
cutout "$(svg up-down-arrow 36)" "$d/v-arrow"
cutout "$(svg left-right-arrow 36)" "$d/h-arrow"

# The item scroller's step buttons: 32 x 48 tiles with an arrow, in the
# looks of the tool buttons (idle, over, pressed: darker, the arrow lower).
step_button() { # <icon> <look> <out base>
  local fill edge shift
  look_colours "$2"
  convert -size 32x48 xc:none -fill "$fill" -stroke "$edge" -strokewidth 3 -draw "roundrectangle 2 2 29 45 10 10" \
    "$(svg "$1" 24)" -geometry +4+$((12 + shift)) -compose over -composite "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
for look in idle over pressed; do
  step_button left-arrow "$look" "item-previous-$look"
  step_button right-arrow "$look" "item-next-$look"
done

# The selection frame's corner handles: 10 x 10 squares with a brown edge,
# white while idle and orange while dragged (drawn without antialiasing, so
# every pixel is either edge or fill).
handle() { # <fill> <out base>
  convert -size 10x10 xc:'#a0522d' +antialias -fill "$1" -draw "rectangle 2 2 7 7" -alpha set "PNG32:$render/$2.png"
  cutout "$render/$2.png" "$d/$2"
}
handle white handle
handle '#f08c00' handle-grabbed

# The choice pages: the page (a sheet of card on the table, a band along
# its top for the Back and Close buttons and the title), both buttons in
# three looks, and the picture of a ready-made design without thumbnail.
convert -size 560x440 xc:none \
  -fill '#00000030' -draw "roundrectangle 8 10 557 437 22 22" \
  -fill '#fffaf0' -stroke '#c8733a' -strokewidth 3 -draw "roundrectangle 2 2 551 429 22 22" \
  -stroke none -fill '#f7b267' -draw "roundrectangle 4 4 549 52 20 20" -draw "rectangle 4 30 549 52" \
  -fill '#c8733a' -draw "rectangle 4 52 549 55" \
  -font "$bold" -pointsize 22 -fill '#4a2a10' -gravity north -annotate +0+14 "Start a new project" \
  -gravity northwest "$(svg scissors 34)" -geometry +60+10 -compose over -composite \
  "$(svg artist-palette 34)" -geometry +456+10 -composite \
  "PNG32:$render/choice-page.png"
cutout "$render/choice-page.png" "$d/choice-page"
# page-button <icon> <look> <out base>: a 40 x 40 round button.
page_button() {
  local fill=white edge='#c8733a' shift=0
  case $2 in
    over) fill='#fff3a0'; edge='#f08c00' ;;
    pressed) fill='#f7c873'; edge='#a0522d'; shift=1 ;;
  esac
  convert -size 40x40 xc:none -fill "$fill" -stroke "$edge" -strokewidth 3 -draw "circle 20 20 20 3" \
    "$(svg "$1" 24)" -geometry +8+$((8 + shift)) -compose over -composite "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
for look in idle over pressed; do
  page_button cross-mark "$look" "choice-close-$look"
  page_button left-arrow "$look" "choice-back-$look"
done
convert -size 110x146 xc:none -fill '#00000030' -draw "rectangle 4 4 109 145" \
  -fill white -stroke '#b0b0b0' -strokewidth 1 -draw "rectangle 0 0 105 141" \
  "$(svg framed-picture 60)" -geometry +23+30 -compose over -composite \
  -font "$plain" -pointsize 12 -fill '#9a9a9a' -stroke none -gravity north -annotate +0+104 "No picture" \
  "PNG32:$render/no-thumbnail.png"
cutout "$render/no-thumbnail.png" "$d/no-thumbnail"
# The options panel: its frame (238 x 545 from (0, 43), left of the pane
# area), the picture-set cells' background (110 x 100), the picture-set bar's
# track (26 x 247) and the "Edit This Photo" button of a photo cell (normal,
# highlighted, pressed), a frame around the photo.
convert -size 238x545 xc:none -fill '#fde2b8' -stroke '#c8733a' -strokewidth 3 \
  -draw "roundrectangle 2 2 235 542 16 16" -fill '#fff8ec' -stroke '#e8b27a' -strokewidth 2 \
  -draw "roundrectangle 100 66 216 488 10 10" "PNG32:$render/options-panel.png"
cutout "$render/options-panel.png" "$d/options-panel"
cell() { # <fill> <edge> <out base>
  convert -size 110x100 xc:none -fill "$1" -stroke "$2" -strokewidth 2 -draw "roundrectangle 1 1 108 98 10 10" \
    "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
cell white '#e8b27a' options-cell
cell '#fff4d6' '#c8733a' photo-frame
cell '#fff3a0' '#f08c00' photo-frame-over
cell '#f7c873' '#a0522d' photo-frame-pressed
part 26x247 '#fff4d6' "roundrectangle 6 1 19 245 6 6" options-track

# The manifest: every index up to the highest that the design scene names.
declare -A at
at[1]="picture v-track v-track.ppm mask=v-track-mask.pgm packed mode=3"
at[2]="picture v-arrow v-arrow.ppm mask=v-arrow-mask.pgm packed mode=3"
at[3]="picture background background.ppm packed"
at[4]="picture lower-bar lower-bar.ppm mask=lower-bar-mask.pgm packed mode=3"
at[5]="picture h-track h-track.ppm mask=h-track-mask.pgm packed mode=3"
at[6]="picture h-arrow h-arrow.ppm mask=h-arrow-mask.pgm packed mode=3"
at[7]="picture upper-bar upper-bar.ppm mask=upper-bar-mask.pgm packed mode=3"
for i in "${!picture_lines[@]}"; do at[$((8 + i))]=${picture_lines[$i]}; done
# The four corner handles share one square: normal, then highlighted, for
# the bottom-left (0x12D), bottom-right (0x12F), top-left (0x133) and
# top-right (0x135) corners.
for i in 0x12D 0x12F 0x133 0x135; do
  at[$((i))]="picture handle handle.ppm mask=handle-mask.pgm packed mode=3"
  at[$((i + 1))]="picture handle-grabbed handle-grabbed.ppm mask=handle-grabbed-mask.pgm packed mode=3"
done
# The item scroller's step buttons (idle, over, pressed): previous, then
# next; the scroller's button tables (Scenes.mms) name them.
i=$((0x40))
for name in previous next; do
  for look in idle over pressed; do
    at[$i]="picture item-$name-$look item-$name-$look.ppm mask=item-$name-$look-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
at[$((0x137))]="picture options-cell options-cell.ppm mask=options-cell-mask.pgm packed mode=3"
at[$((0x138))]="picture options-track options-track.ppm mask=options-track-mask.pgm packed mode=3"
at[$((0x139))]="picture options-panel options-panel.ppm mask=options-panel-mask.pgm packed mode=3"
at[$((0x140))]="picture photo-frame photo-frame.ppm mask=photo-frame-mask.pgm packed mode=3"
at[$((0x141))]="picture photo-frame-pressed photo-frame-pressed.ppm mask=photo-frame-pressed-mask.pgm packed mode=3"
at[$((0x142))]="picture photo-frame-over photo-frame-over.ppm mask=photo-frame-over-mask.pgm packed mode=3"
at[$((0x147))]="picture new new-idle.ppm mask=new-idle-mask.pgm packed mode=3"
at[$((0x148))]="picture new-pressed new-pressed.ppm mask=new-pressed-mask.pgm packed mode=3"
at[$((0x149))]="picture new-over new-over.ppm mask=new-over-mask.pgm packed mode=3"
# The tool palettes: the combo pictures and the text frame's handles at the
# indexes the program names; from 0xC0 on the palettes' backgrounds, their
# buttons (normal, highlighted, pressed) and toggles (off normal,
# highlighted, pressed, then on), which the palette tables of Scenes.mms
# name.
at[$((0x39))]="picture combo-font combo-font.ppm mask=combo-font-mask.pgm packed mode=3"
at[$((0x3A))]="picture combo-font-open combo-font-open.ppm mask=combo-font-open-mask.pgm packed mode=3"
at[$((0x3C))]="picture combo-size combo-size.ppm mask=combo-size-mask.pgm packed mode=3"
at[$((0x3D))]="picture combo-size-open combo-size-open.ppm mask=combo-size-open-mask.pgm packed mode=3"
at[$((0x12B))]="picture text-move text-move.ppm mask=text-move-mask.pgm packed mode=3"
at[$((0x12C))]="picture text-move-grabbed text-move-grabbed.ppm mask=text-move-grabbed-mask.pgm packed mode=3"
at[$((0x132))]="picture handle handle.ppm mask=handle-mask.pgm packed mode=3"
at[$((0xC0))]="picture palette-standard palette-standard.ppm mask=palette-standard-mask.pgm packed mode=3"
at[$((0xC1))]="picture palette-text palette-text.ppm mask=palette-text-mask.pgm packed mode=3"
# The calendar palette's background at 0x110, then its earlier and later
# steppers (normal, highlighted, pressed), which its tables in Scenes.mms name.
at[$((0x110))]="picture palette-calendar palette-calendar.ppm mask=palette-calendar-mask.pgm packed mode=3"
i=$((0x111))
for name in earlier later; do
  for lk in idle over pressed; do
    at[$i]="picture palette-$name-$lk palette-$name-$lk.ppm mask=palette-$name-$lk-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
i=$((0xC2))
for name in close delete forward backward flip-h flip-v turn; do
  for lk in idle over pressed; do
    at[$i]="picture palette-$name-$lk palette-$name-$lk.ppm mask=palette-$name-$lk-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
for name in plain bold italic underline left centre right; do
  for lk in idle over pressed on-idle on-over on-pressed; do
    at[$i]="picture toggle-$name-$lk toggle-$name-$lk.ppm mask=toggle-$name-$lk-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
at[$((0x166))]="picture h-left h-left.ppm mask=h-left-mask.pgm packed mode=3"
at[$((0x167))]="picture h-left-pressed h-left-pressed.ppm mask=h-left-pressed-mask.pgm packed mode=3"
at[$((0x169))]="picture h-right h-right.ppm mask=h-right-mask.pgm packed mode=3"
at[$((0x16A))]="picture h-right-pressed h-right-pressed.ppm mask=h-right-pressed-mask.pgm packed mode=3"
at[$((0x16C))]="picture h-thumb h-thumb.ppm mask=h-thumb-mask.pgm packed mode=3"
at[$((0x16D))]="picture h-thumb-pressed h-thumb-pressed.ppm mask=h-thumb-pressed-mask.pgm packed mode=3"
at[$((0x174))]="picture v-down v-down.ppm mask=v-down-mask.pgm packed mode=3"
at[$((0x175))]="picture v-down-pressed v-down-pressed.ppm mask=v-down-pressed-mask.pgm packed mode=3"
at[$((0x177))]="picture v-up v-up.ppm mask=v-up-mask.pgm packed mode=3"
at[$((0x178))]="picture v-up-pressed v-up-pressed.ppm mask=v-up-pressed-mask.pgm packed mode=3"
at[$((0x17A))]="picture v-thumb v-thumb.ppm mask=v-thumb-mask.pgm packed mode=3"
at[$((0x17B))]="picture v-thumb-pressed v-thumb-pressed.ppm mask=v-thumb-pressed-mask.pgm packed mode=3"
# The choice pages' pictures: the ready-made without thumbnail (the index
# the pages name), then those that the choice table (Scenes.mms entry 15)
# names: the page, and the Close and Back buttons (idle, over, pressed).
at[$((0x17C))]="picture no-thumbnail no-thumbnail.ppm mask=no-thumbnail-mask.pgm packed mode=3"
at[$((0x17D))]="picture choice-page choice-page.ppm mask=choice-page-mask.pgm packed mode=3"
i=$((0x17E))
for name in close back; do
  for look in idle over pressed; do
    at[$i]="picture choice-$name-$look choice-$name-$look.ppm mask=choice-$name-$look-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
{
  echo "# Design.mmp: the design scene's pictures, made by tools/program-art.sh."
  echo "file-number 200"
  for ((i = 0; i <= 0x183; i++)); do
    echo "${at[$i]:-picture unused unused.ppm mask=unused-mask.pgm mode=3}"
  done
} > "$d/design.manifest"

# The photo editor's pictures (Design.mmp 0x190 on, named by script 11 and
# its button tables): its panel, thirteen 52 x 52 buttons in three looks
# (normal, lit, pressed) from 0x191 on in the order of the button tables, the
# frame behind each shape thumbnail, the scanner button's stand-in without a
# scanner, a title and two ornaments. They lie beyond the other pictures, so
# the manifest goes on from its last entry up to them.
convert -size 600x440 xc:none -fill '#fde2b8' -stroke '#c8733a' -strokewidth 3 \
  -draw "roundrectangle 2 2 597 437 18 18" -fill '#fff8ec' -stroke '#e8b27a' -strokewidth 2 \
  -draw "roundrectangle 26 56 314 344 10 10" "PNG32:$render/photo-editor.png"
cutout "$render/photo-editor.png" "$d/photo-editor"
pebutton() { # <icon> <look> <out base> [<sign>]
  local fill=white edge='#c8733a' shift=0 badge=()
  case $2 in
    over) fill='#fff3a0'; edge='#f08c00' ;;
    pressed) fill='#f7c873'; edge='#a0522d'; shift=2 ;;
    off) fill='#e4e4e4'; edge='#a0a0a0' ;;
  esac
  if [ $# -gt 3 ]; then
    badge=(-stroke none -fill '#2e9e44' -draw "circle 40 $((12 + shift)) 40 $((3 + shift))" -font "$bold" -fill white
           -pointsize 16 -gravity center -annotate +14-$((14 - shift)) "$4")
  fi
  local icon
  if [ "$2" = off ]; then icon=$(svg "$1" 34 -colorspace Gray); else icon=$(svg "$1" 34); fi
  convert -size 52x52 xc:none -fill "$fill" -stroke "$edge" -strokewidth 3 \
    -draw "roundrectangle 2 2 49 49 10 10" \
    "$icon" -geometry +9+$((9 + shift)) -compose over -composite "${badge[@]}" "PNG32:$render/$3.png"
  cutout "$render/$3.png" "$d/$3"
}
pe_buttons=(
  "open-file-folder import-file" "fax-machine import-scanner" "clockwise-vertical-arrows rotate"
  "left-right-arrow flip-h" "up-down-arrow flip-v" "first-quarter-moon contrast-up +"
  "first-quarter-moon contrast-down −" "bright-button brightness-up +" "dim-button brightness-down −"
  "magnifying-glass-tilted-left size-up +" "magnifying-glass-tilted-right size-down −"
  "check-mark-button ok" "cross-mark cancel"
)
at[$((0x190))]="picture photo-editor photo-editor.ppm mask=photo-editor-mask.pgm packed mode=3"
index=$((0x191))
for entry in "${pe_buttons[@]}"; do
  read -r icon name sign <<< "$entry"
  for look in idle over pressed; do
    pebutton "$icon" "$look" "pe-$name-$look" ${sign:+"$sign"}
    at[$index]="picture pe-$name-$look pe-$name-$look.ppm mask=pe-$name-$look-mask.pgm packed mode=3"
    index=$((index + 1))
  done
done
convert -size 90x90 xc:none -fill white -stroke '#c8733a' -strokewidth 2 -draw "roundrectangle 1 1 88 88 10 10" \
  "PNG32:$render/pe-frame.png"
cutout "$render/pe-frame.png" "$d/pe-frame"
pebutton fax-machine off pe-no-scanner
convert -size 300x36 xc:none -font "$bold" -pointsize 24 -fill '#4a2a10' -gravity west -annotate +0+0 "Edit Your Photo" \
  "PNG32:$render/pe-title.png"
cutout "$render/pe-title.png" "$d/pe-title"
cutout "$(svg camera-with-flash 36)" "$d/pe-camera"
cutout "$(svg sparkles 36)" "$d/pe-sparkles"
at[$((0x1B8))]="picture pe-frame pe-frame.ppm mask=pe-frame-mask.pgm packed mode=3"
at[$((0x1B9))]="picture pe-no-scanner pe-no-scanner.ppm mask=pe-no-scanner-mask.pgm packed mode=3"
at[$((0x1BA))]="picture pe-title pe-title.ppm mask=pe-title-mask.pgm packed mode=3"
at[$((0x1BB))]="picture pe-camera pe-camera.ppm mask=pe-camera-mask.pgm packed mode=3"
at[$((0x1BC))]="picture pe-sparkles pe-sparkles.ppm mask=pe-sparkles-mask.pgm packed mode=3"
# The colour buttons' swatches from 0x1C0 on: six looks of each colour (off
# normal, highlighted, pressed, then on), which the colour buttons' table in
# Scenes.mms names.
i=$((0x1C0))
for c in "${!colours[@]}"; do
  for lk in idle over pressed on-idle on-over on-pressed; do
    at[$i]="picture colour-$c-$lk colour-$c-$lk.ppm mask=colour-$c-$lk-mask.pgm packed mode=3"
    i=$((i + 1))
  done
done
made=$(grep -c '^picture ' "$d/design.manifest")
for ((i = made; i < 0x1C0 + 6 * ${#colours[@]}; i++)); do
  echo "${at[$i]:-picture unused unused.ppm mask=unused-mask.pgm mode=3}"
done >> "$d/design.manifest"

# --- Effect sounds ---------------------------------------------------------------------------

# wav <sound> <out> [<sox effects>...]: the set's Ogg sound as 16-bit mono PCM
# at 22050 Hz, without dither (dither adds noise from a random source).
wav() {
  local in=$sounds/$1.oga out=$2
  shift 2
  [ -f "$in" ] || { echo "program-art: $in is missing" >&2; exit 1; }
  sox -D -V1 "$in" -b 16 -c 1 -r 22050 -e signed-integer "$out" "$@"
}
e=$work/sounds
wav bell "$e/chime.wav" trim 0 1.6 fade 0 1.6 0.4
wav complete "$e/fanfare.wav"
wav trash-empty "$e/whoosh.wav" trim 0 0.8 fade 0 0.8 0.2
wav bell "$e/bell-high.wav" pitch 700 trim 0 0.6 fade 0 0.6 0.3
wav complete "$e/press.wav" pitch 500 trim 0 0.15 fade 0 0.15 0.05
wav bell "$e/enter.wav" pitch 1200 trim 0 0.12 fade 0 0.12 0.06
wav bell "$e/leave.wav" pitch 900 trim 0 0.1 fade 0 0.1 0.05
wav trash-empty "$e/scroll.wav" trim 0 0.08 fade 0 0.08 0.04
# The pane scroller's page turns: a press and a release for the front page,
# others for the pages behind it.
wav device-added "$e/page-front-press.wav" trim 0 0.12 fade 0 0.12 0.05
wav device-removed "$e/page-front-release.wav" trim 0 0.25 fade 0 0.25 0.1
wav audio-volume-change "$e/page-press.wav" trim 0 0.1 fade 0 0.1 0.05
wav power-plug "$e/page-release.wav" trim 0 0.25 fade 0 0.25 0.1
declare -A sound
sound[0]="sound chime chime.wav compressed envelope"
sound[1]="sound fanfare fanfare.wav compressed envelope"
sound[2]="sound whoosh whoosh.wav compressed envelope"
sound[3]="sound bell-high bell-high.wav compressed envelope"
sound[$((0x18))]="sound page-front-press page-front-press.wav"
sound[$((0x19))]="sound page-front-release page-front-release.wav"
sound[$((0x1C))]="sound page-press page-press.wav"
sound[$((0x1D))]="sound page-release page-release.wav"
sound[$((0x24))]="sound scroll scroll.wav"
sound[$((0x25))]="sound press press.wav"
sound[$((0x26))]="sound leave leave.wav"
sound[$((0x27))]="sound enter enter.wav"
{
  echo "# Effects.mma: the effect sounds of the scenes and the tool bar, made by"
  echo "# tools/program-art.sh from the freedesktop.org sound theme."
  echo "file-number 1712"
  for ((i = 0; i <= 0x27; i++)); do
    echo "${sound[$i]:-tone unused 1000 1 11025 1 amplitude=1}"
  done
} > "$e/effects.manifest"
