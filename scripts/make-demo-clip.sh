#!/usr/bin/env bash
# Makes the demo world's video, src/demo/media/demo-clip.mp4, from ffmpeg's generated test
# pattern and a sine tone: 4 s of 320x180 H.264 at 25 frames a second with AAC sound, its index
# at the front (faststart) so that playing can begin before the whole file has arrived.
# The clip is committed; run this only to make it again (needs Debian's ffmpeg).
set -euo pipefail
cd "$(dirname "$0")/.."
out=src/demo/media/demo-clip.mp4
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=320x180:rate=25:duration=4" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" \
    -c:v libx264 -profile:v main -pix_fmt yuv420p -preset slow -crf 30 -g 25 \
    -c:a aac -b:a 48k -ac 1 \
    -movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    "$out"
ls -l "$out"
