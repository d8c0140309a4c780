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
  poppler-utils imagemagick libjpeg-turbo-progs
  xvfb xauth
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
