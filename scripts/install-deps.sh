#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, what building,
# running and testing photorelief need. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev fluid
  libgl-dev libglu1-mesa-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  libpng-dev libjpeg-dev libexif-dev libtinygltf-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libzip-dev
  admesh assimp-utils ffmpeg unzip
  python3-skimage
  libeigen3-dev libsuitesparse-dev libopenblas0-serial
  xvfb xauth xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
