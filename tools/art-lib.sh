# art-lib.sh: sourced by the scripts that draw a disc's pictures from the art
# set (zibs-art.sh, tavik-art.sh). After `art_begin <script name> <art
# folder> <work folder>` (the script's own two arguments), $art is the art
# set's folder, $work an empty work folder and $render a folder for drawn
# steps in it; `convert` runs ImageMagick and the helpers below draw.
art_begin() {
  local name=$1
  shift
  if [ $# -ne 2 ]; then
    echo "usage: $name.sh <art folder> <work folder>" >&2
    exit 2
  fi
  art_name=$name
  art=$1
  work=$2
  magick=$(command -v convert-im6.q16 || command -v convert || true)
  local tool
  for tool in rsvg-convert "$magick"; do
    command -v "$tool" >/dev/null || { echo "$name: ${tool:-convert} is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  [ -d "$art" ] || { echo "$name: no art set in $art (tools/install-deps.sh installs it)" >&2; exit 1; }
  export MAGICK_THREAD_LIMIT=1 MAGICK_TEMPORARY_PATH="$work"
  rm -rf "$work"
  mkdir -p "$work/render"
  render=$work/render
}
convert() { "$magick" "$@"; }

# svg <name> <size> [<options>...]: the art set's picture in a square of size
# pixels (then the options applied), a PNG with transparency; prints its path.
svg() {
  local name=$1 size=$2
  shift 2
  local out=$render/$name-$size-$(echo "$*" | md5sum | cut -c1-8).png
  [ -f "$art/$name.svg" ] || { echo "$art_name: $art/$name.svg is missing" >&2; exit 1; }
  if [ ! -f "$out" ]; then
    rsvg-convert -w "$size" -h "$size" "$art/$name.svg" -o "$render/raw.png"
    convert "$render/raw.png" "$@" "PNG32:$out"
  fi
  echo "$out"
}
# cutout <png> <base>: a 32-bit picture and its transparency mask (0 opaque)
# as netpbm files in the work folder.
cutout() {
  convert "$1" -alpha off -depth 8 "PPM:$work/$2.ppm"
  convert "$1" -alpha extract -negate -depth 8 "PGM:$work/$2-mask.pgm"
}
# opaque <png> <base>: a picture without transparency (over white).
opaque() {
  convert "$1" -background white -alpha remove -alpha off -depth 8 "PPM:$work/$2.ppm"
}
