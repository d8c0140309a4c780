#!/usr/bin/env bash
# zibs-films.sh: makes the pictures and sounds of edition Zibs' sample films
# from the art set and the sound set that tools/install-deps.sh installs, as
# raw RGBA pictures, raw 16-bit big-endian sounds and the manifest that
# zibs-film-pack reads.
#
#   zibs-films.sh <art folder> <sound folder> <work folder>
#
# <art folder> holds the art set's flat SVG pictures (<name>.svg), <sound
# folder> the sound set's Ogg files (<name>.oga). Into <work folder> it
# writes films.manifest (file number 0) beside the files it names. The films
# are the file's entries in this order:
#   0        the intro: balloons and a rocket rise and grow over a sky, with
#            a chime (the intro scene plays film id 0)
#   1 to 7   one short film per group of the pick-a-project scene, entry =
#            group code - 10 (groups 11 to 17): the group's picture walks
#            and zooms over a backdrop of its own colour, with a sound
# As tools/program-art.sh, every step is a plain function of its inputs
# (rsvg-convert, ImageMagick with one thread, sox without dither), so every
# build writes the same bytes.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: zibs-films.sh <art folder> <sound folder> <work folder>" >&2
  exit 2
fi
art=$1
sounds=$2
work=$3
magick=$(command -v convert-im6.q16 || command -v convert || true)
for tool in rsvg-convert "$magick" sox; do
  command -v "$tool" >/dev/null || { echo "zibs-films: ${tool:-convert} is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
convert() { "$magick" "$@"; }
[ -d "$art" ] || { echo "zibs-films: no art set in $art (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -d "$sounds" ] || { echo "zibs-films: no sound set in $sounds (tools/install-deps.sh installs it)" >&2; exit 1; }
export MAGICK_THREAD_LIMIT=1 MAGICK_TEMPORARY_PATH="$work"

rm -rf "$work"
mkdir -p "$work/render"
render=$work/render

# sprite <name> <size> <out>: the art set's picture in a square of size
# pixels as raw RGBA bytes.
sprite() {
  [ -f "$art/$1.svg" ] || { echo "zibs-films: $art/$1.svg is missing" >&2; exit 1; }
  rsvg-convert -w "$2" -h "$2" "$art/$1.svg" -o "$render/raw.png"
  convert "$render/raw.png" -depth 8 "RGBA:$work/$3"
}
# backdrop <width>x<height> <top colour> <bottom colour> <out>: a vertical
# gradient as raw RGBA bytes.
backdrop() {
  convert -size "$1" gradient:"$2"-"$3" -alpha set -channel A -evaluate set 100% +channel -depth 8 "RGBA:$work/$4"
}
# sound <name> <seconds> <out>: the set's Ogg sound as raw 16-bit big-endian
# mono samples at 11025 Hz, cut or padded with silence to the length.
sound() {
  [ -f "$sounds/$1.oga" ] || { echo "zibs-films: $sounds/$1.oga is missing" >&2; exit 1; }
  sox -D -V1 "$sounds/$1.oga" -t raw -b 16 -c 1 -r 11025 -e signed-integer -B "$work/$3" trim 0 "$2" pad 0 "$2" trim 0 "$2"
}

manifest=$work/films.manifest
{
  echo "# The sample films of edition Zibs, made by tools/zibs-films.sh."
  echo "file-number 0"
} > "$manifest"

# 0: the intro, 640 x 480, 24 frames of 100 ms.
backdrop 640x480 '#7ec8f8' '#fdf6d8' intro-sky.rgba
sprite balloon 96 intro-balloon.rgba
sprite rocket 64 intro-rocket.rgba
sprite sparkles 80 intro-sparkles.rgba
sound complete 2.4 intro.raw
cat >> "$manifest" <<'EOM'
film intro 0 0 640 480
backdrop intro-sky.rgba
frames 24 100
sprite intro-sparkles.rgba 80 80 280 200 280 200 50 200
sprite intro-balloon.rgba 96 96 60 400 160 40 60 140
sprite intro-balloon.rgba 96 96 480 420 400 60 80 120
sprite intro-rocket.rgba 64 64 300 460 520 20 100 150
sound intro.raw 11025
cue 23 1
EOM

# 1 to 7: the groups' films, 200 x 150 at the stage's top-left corner, 16
# frames of 100 ms; each picture walks across its backdrop and grows.
groups=(
  "11 party-popper #ffd6e0 #fff4f7 bell"
  "12 spiral-calendar #d6ecff #f4faff message"
  "13 envelope #e2f7d6 #f6fff2 message-new-instant"
  "14 framed-picture #fbe9c8 #fffaf0 camera-shutter"
  "15 t-shirt #e8dcff #f8f4ff complete"
  "16 bookmark #d6f5f0 #f2fffc dialog-information"
  "17 birthday-cake #ffe3c7 #fff8f0 bell"
)
for row in "${groups[@]}"; do
  read -r code picture top bottom noise <<<"$row"
  backdrop 200x150 "$top" "$bottom" "group-$code.rgba"
  sprite "$picture" 72 "group-$code-picture.rgba"
  sound "$noise" 1.6 "group-$code.raw"
  cat >> "$manifest" <<EOM
film pap-group-$code 0 0 200 150
backdrop group-$code.rgba
frames 16 100
sprite group-$code-picture.rgba 72 72 -20 60 120 30 60 130
sound group-$code.raw 11025
EOM
done
