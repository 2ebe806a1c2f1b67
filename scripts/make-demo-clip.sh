#!/usr/bin/env bash
# Makes the demo world's videos, 320x180 H.264, each with its index at the front
# (faststart) so that playing can begin before the whole file has arrived:
#   src/demo/media/demo-clip.mp4     the route pages' film: 6 minutes that show their own minutes
#                                    and seconds, so that a switch of route or a resume shows where
#                                    it goes on, with a soft tick each second: a film has sound,
#                                    and a player with sound waits for a click unless let start
#                                    (longer than any run of ads, so it is never taken for one)
#   src/demo/media/demo-ad.mp4       2 s of colour bars and an AAC tone, the ad a route page plays
#                                    first
#   src/demo/media/demo-long-ad.mp4  30 s of colour bars counting down, with a tone: the ads a
#                                    route shows one after another before its film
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
tick="aevalsrc=0.08*sin(2*PI*660*t)*lt(mod(t\\,1)\\,0.04):s=8000:d=360"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=0x23395d:size=320x180:rate=10:duration=360" -f lavfi -i "$tick" \
    -vf "$clock" -g 100 -c:a aac -b:a 8k -ac 1 "${common[@]}" src/demo/media/demo-clip.mp4
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "smptebars=size=320x180:rate=25:duration=2" \
    -f lavfi -i "sine=frequency=880:sample_rate=22050:duration=2" \
    -g 25 -c:a aac -b:a 32k -ac 1 "${common[@]}" src/demo/media/demo-ad.mp4
countdown="drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
countdown+=":text='AD %{eif\\:30-t\\:d}':fontsize=40:fontcolor=white:box=1:boxcolor=black"
countdown+=":x=(w-tw)/2:y=(h-th)/2"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "smptebars=size=320x180:rate=5:duration=30" \
    -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=30" \
    -vf "$countdown" -g 50 -c:a aac -b:a 8k -ac 1 "${common[@]}" src/demo/media/demo-long-ad.mp4
ls -l src/demo/media/demo-clip.mp4 src/demo/media/demo-ad.mp4 src/demo/media/demo-long-ad.mp4
