#!/bin/sh
# Regenerates assets/music.ogg: runs make_music to synthesise the piece as a WAV, then encodes it
# with oggenc (vorbis-tools). The fixed stream serial keeps the output the same from run to run.
# Usage: tools/make_music.sh [path/to/make_music]   (default: build/tools/make_music)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
generator=${1:-"$repo/build/tools/make_music"}
if [ ! -x "$generator" ]; then
    echo "make_music.sh: $generator not found; build it first (cmake --build build --target make_music)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" "$work/music.wav"
oggenc --quiet --quality 3 --serial 1 --output "$repo/assets/music.ogg" "$work/music.wav"
