#!/usr/bin/env bash
# Writes the fuzzers' seed corpus: tiny sound files made with sox, and a few UTF-8 strings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
music=$here/corpus/fuzz_music_decoder
text=$here/corpus/fuzz_utf8
rm -rf "$music" "$text"
mkdir -p "$music" "$text"

sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$music/mono-8bit.wav" synth 0.01 sine 440
sox -n -r 22050 -c 2 -b 16 "$music/stereo-16bit.wav" synth 0.005 sine 440
sox -n -r 44100 -c 1 -b 32 -e floating-point "$music/float.wav" synth 0.002 sine 440
sox -n -r 48000 -c 4 -b 24 "$music/extensible-4ch.wav" synth 0.001 sine 440
sox -n -r 8000 -c 1 -b 8 -e u-law "$music/ulaw.wav" synth 0.01 sine 440
sox -n -r 8000 -c 1 -C -1 "$music/mono.ogg" synth 0.05 sine 440
sox -n -r 22050 -c 2 -C -1 "$music/stereo.ogg" synth 0.05 sine 440
head -c 1500 "$music/mono.ogg" >"$music/ogg-cut-in-headers.ogg"
# Chained streams, files put one after the other: a later link of another format, and one of more
# channels than can be played.
sox -n -r 8000 -c 9 -C -1 "$music/nine-channels.ogg" synth 0.05 sine 440
cat "$music/mono.ogg" "$music/stereo.ogg" >"$music/chained-mono-then-stereo.ogg"
cat "$music/stereo.ogg" "$music/nine-channels.ogg" >"$music/chained-then-nine-channels.ogg"
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x00\x00\x44\xac\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00data\x00\x00\x00\x00' \
    >"$music/zero-channels.wav"

printf 'init demo\n' >"$text/ascii"
printf 'gr\xc3\xbc\xc3\x9fe \xe2\x82\xac \xf0\x9f\x8e\xb5' >"$text/two-three-four-bytes"
printf '\xef\xbb\xbfvoid main() {}' >"$text/byte-order-mark"
printf '\xc0\xaf' >"$text/overlong"
printf '\xed\xa0\x80' >"$text/surrogate"
printf 'ok \xe2\x82' >"$text/cut-at-the-end"
printf '\xf4\x90\x80\x80' >"$text/past-10ffff"
