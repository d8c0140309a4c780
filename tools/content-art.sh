#!/usr/bin/env bash
# Draws the pictures of a content pack from the render list content-pack
# writes, for picture-pack: each picture becomes <name>.ppm (its colours) and
# <name>.mask.pgm (its transparency, 0 opaque .. 255 clear) in the output
# folder. Clip art is rendered from the art set's SVG files by rsvg-convert
# (librsvg2-bin) and composed with ImageMagick; captions use DejaVu Sans Bold
# (fonts-dejavu-core).
#
#   content-art.sh <render.list> <output folder>
#
# Render list, one statement a line:
#   picture <name> <width> <height> <background> <frame> [hi|down]
#       background: #rrggbb or none; frame: plain (the background fills the
#       picture), tile (a rounded button tile with a darker edge), sheet (a
#       sheet of paper with a soft shadow), round (a round badge); hi and down
#       draw a button's highlighted (lighter, glowing edge) and pressed
#       (darker, moved down by two pixels) states
#   art <svg file> <x> <y> <width> <height>
#       the art fitted into that box (proportions kept, centred)
#   box <x> <y> <width> <height> <#fill> <#edge>
#       a rectangle with a one-pixel edge
#   caption <x|centre> <y> <size> <#rrggbb> <text...>
#       text with its top at y, its left at x or centred across the picture
#   end
# The same list always gives the same pixels.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: content-art.sh <render.list> <output folder>" >&2
  exit 2
fi
list=$1
out=$2
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
convert=$(command -v convert-im6.q16 || command -v convert)
for tool in rsvg-convert "$convert"; do
  command -v "$tool" > /dev/null || { echo "content-art.sh: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
[ -f "$font" ] || { echo "content-art.sh: $font is missing (fonts-dejavu-core)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lighter or darker form of #rrggbb by a percentage (100 = the same).
shade() {
  local hex=${1#\#} pct=$2 r g b
  r=$(( 16#${hex:0:2} * pct / 100 )); g=$(( 16#${hex:2:2} * pct / 100 )); b=$(( 16#${hex:4:2} * pct / 100 ))
  [ $r -gt 255 ] && r=255; [ $g -gt 255 ] && g=255; [ $b -gt 255 ] && b=255
  printf '#%02x%02x%02x' $r $g $b
}

name="" ; state=""
while read -r keyword rest; do
  case "$keyword" in
    picture)
      read -r name width height background frame state <<< "$rest"
      canvas=$work/canvas.png
      fill=$background
      [ "$fill" = none ] && fill="#ffffff"
      if [ "$state" = hi ]; then fill=$(shade "$fill" 112); fi
      if [ "$state" = down ]; then fill=$(shade "$fill" 85); fi
      edge=$(shade "$fill" 70)
      [ "$state" = hi ] && edge="#ffb300"
      case "$frame" in
        plain)
          if [ "$background" = none ]; then
            "$convert" -size "${width}x${height}" xc:none "$canvas"
          else
            "$convert" -size "${width}x${height}" "xc:$fill" "$canvas"
          fi ;;
        tile)
          "$convert" -size "${width}x${height}" xc:none -fill "$fill" -stroke "$edge" -strokewidth 4 \
            -draw "roundrectangle 3,3 $((width - 4)),$((height - 4)) 18,18" "$canvas" ;;
        round)
          "$convert" -size "${width}x${height}" xc:none -fill "$fill" -stroke "$edge" -strokewidth 3 \
            -draw "ellipse $((width / 2)),$((height / 2)) $((width / 2 - 3)),$((height / 2 - 3)) 0,360" "$canvas" ;;
        sheet)
          "$convert" -size "${width}x${height}" xc:none \
            -fill "#00000040" -draw "rectangle 5,5 $((width - 1)),$((height - 1))" \
            -fill "$fill" -stroke "#b8b8b8" -strokewidth 1 -draw "rectangle 0,0 $((width - 6)),$((height - 6))" \
            "$canvas" ;;
        *) echo "content-art.sh: $name: unknown frame $frame" >&2; exit 1 ;;
      esac ;;
    art)
      read -r svg x y w h <<< "$rest"
      [ -f "$svg" ] || { echo "content-art.sh: $name: $svg is missing (the art set is installed by tools/install-deps.sh)" >&2; exit 1; }
      [ "$state" = down ] && { x=$((x + 2)); y=$((y + 2)); }
      rsvg-convert --width "$w" --height "$h" --keep-aspect-ratio "$svg" -o "$work/art.png"
      "$convert" "$canvas" \( "$work/art.png" -background none -gravity center -extent "${w}x${h}" \) \
        -gravity NorthWest -geometry "+$x+$y" -composite "$canvas" ;;
    box)
      read -r x y w h fill edge <<< "$rest"
      [ "$state" = down ] && { x=$((x + 2)); y=$((y + 2)); }
      "$convert" "$canvas" -fill "$fill" -stroke "$edge" -strokewidth 1 \
        -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" "$canvas" ;;
    caption)
      read -r x y size colour text <<< "$rest"
      [ "$state" = down ] && y=$((y + 2))
      if [ "$x" = centre ]; then
        [ "$state" = down ] && offset=+2 || offset=+0
        "$convert" "$canvas" -font "$font" -pointsize "$size" -fill "$colour" -gravity North \
          -annotate "${offset}+$y" "$text" "$canvas"
      else
        [ "$state" = down ] && x=$((x + 2))
        "$convert" "$canvas" -font "$font" -pointsize "$size" -fill "$colour" -gravity NorthWest \
          -annotate "+$x+$y" "$text" "$canvas"
      fi ;;
    end)
      "$convert" "$canvas" -alpha off -depth 8 "ppm:$out/$name.ppm"
      "$convert" "$canvas" -alpha extract -negate -depth 8 "pgm:$out/$name.mask.pgm" ;;
    "") ;;
    *) echo "content-art.sh: unknown statement $keyword" >&2; exit 1 ;;
  esac
done < "$list"
