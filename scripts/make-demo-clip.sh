#!/usr/bin/env bash
# Makes the demo world's videos, 320x180 H.264, each with its index at the front
# (faststart) so that playing can begin before the whole file has arrived:
#   src/demo/media/demo-clip.mp4   the route pages' film: 3 minutes without sound that show their
#                                  own minutes and seconds, so that a switch of route or a resume
#                                  shows where it goes on
#   src/demo/media/demo-ad.mp4     2 s of colour bars and an AAC tone, the ad a route page plays
#                                  first
# The clips are committed; run this only to make them again (needs Debian's ffmpeg and
# fonts-dejavu-core).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p src/demo/media
common=(-movflags +faststart -map_metadata -1 -fflags +bitexact -flags:v +bitexact
        -flags:a +bitexact -c:v libx264 -profile:v main -pix_fmt yuv420p -preset slow -crf 32)
clock="drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
clock+=":text='%{eif\\:t/60\\:d\\:2}\\:%{eif\\:mod(t\\,60)\\:d\\:2}'"
clock+=":fontsize=48:fontcolor=white:x=(w-tw)/2:y=(h-th)/2"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0x23395d:size=320x180:rate=10:duration=180" \
    -vf "$clock" -g 100 -an "${common[@]}" src/demo/media/demo-clip.mp4
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "smptebars=size=320x180:rate=25:duration=2" \
    -f lavfi -i "sine=frequency=880:sample_rate=22050:duration=2" \
    -g 25 -c:a aac -b:a 32k -ac 1 "${common[@]}" src/demo/media/demo-ad.mp4
ls -l src/demo/media/demo-clip.mp4 src/demo/media/demo-ad.mp4
