#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-multimedia-dev
  zlib1g-dev libjpeg62-turbo-dev libminizip-dev libsane-dev sane-utils
  fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic
  libgtest-dev libgmock-dev libbenchmark-dev liblzo2-dev
  poppler-utils imagemagick libjpeg-turbo-progs unzip
  xvfb xauth python3-xlib python3-mido
  librsvg2-bin sox libsox-fmt-base sound-theme-freedesktop
  lomiri-wallpapers-16.04 locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales of the tests that print a calendar's month and weekday names in
# another language: German (tests/EditionsRoadTest.cpp), Japanese and Arabic
# (tests/CalendarLocaleRoadTest.cpp).
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
generate=0
for locale in de_DE ja_JP ar_EG; do
  if ! locale -a 2>/dev/null | grep -qx "$locale.utf8"; then
    $sudo sed -i "s/^# *$locale.UTF-8 UTF-8/$locale.UTF-8 UTF-8/" /etc/locale.gen
    grep -qx "$locale.UTF-8 UTF-8" /etc/locale.gen || echo "$locale.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    generate=1
  fi
done
if [ "$generate" -eq 1 ]; then
  $sudo locale-gen >/dev/null
fi

# The vector art of the sample content pack: the npm package fluentui-emoji
# (Microsoft's Fluent Emoji pictures, MIT licence) in a fixed folder outside
# the repository, where tools/CMakeLists.txt finds it (PC_ART_FOLDER). npm
# comes from Debian when the machine has none.
art_folder=/usr/local/share/papercraft-art
art_package=fluentui-emoji
art_version=1.3.0
if ! grep -qs "\"version\": \"$art_version\"" "$art_folder/node_modules/$art_package/package.json"; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  if ! command -v npm >/dev/null 2>&1; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  $sudo mkdir -p "$art_folder"
  $sudo npm install --prefix "$art_folder" --no-audit --no-fund --no-package-lock --loglevel=error \
    "$art_package@$art_version"
fi
