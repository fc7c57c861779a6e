#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the demo need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev clang-format
  libsdl2-dev libepoxy-dev libpng-dev zlib1g-dev libsndfile1-dev libvorbis-dev libogg-dev
  libpulse-dev
  libgtest-dev libx11-dev valgrind libsamplerate0
  xvfb xauth x11-utils pulseaudio pulseaudio-utils
  libgl1-mesa-dri mesa-utils
  vorbis-tools sox imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
