#!/usr/bin/env bash
# Renders the programme deterministically with the frame-shot tool (one frame
# per tick, a fixed CMOS date, a scripted tour of the two interactive scenes)
# and makes BUILD/demo.mp4 (60 frames/s, every pixel a sharp square, H.264)
# and docs/demo.gif (a few seconds of the liveliest scenes, for the README).
#
#   tools/make_video.sh [--build-dir DIR] [--to SECONDS] [--scale N]
#                       [--date YYYY-MM-DDTHH:MM:SS] [--no-tour] [--no-gif]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
TO=200
SCALE=2   # even, so that H.264's half-resolution colour lines up with the pixels
DATE=2026-12-20T12:34:56
TOUR=1
GIF=1

usage() {
    sed -n '7,8p' "$0" | sed 's/^#  //'
    exit "${1:-2}"
}

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) BUILD=$2; shift 2 ;;
        --to) TO=$2; shift 2 ;;
        --scale) SCALE=$2; shift 2 ;;
        --date) DATE=$2; shift 2 ;;
        --no-tour) TOUR=0; shift ;;
        --no-gif) GIF=0; shift ;;
        -h|--help) usage 0 ;;
        *) echo "make_video.sh: unknown argument $1" >&2; usage ;;
    esac
done

# Scene 5 (from 120 s): pan to the seahorse valley, zoom in, spin one way
# and the other, zoom back out. Scene 8 (from 190 s): walk up to the first box,
# turn, walk on, look round and tilt the view.
TOUR_KEYS="122.0:a:down,122.2:a:up,122.5:w:down,122.534:w:up,123.0:up:down,123.5:up:up,\
126.0:left:down,127.0:left:up,130.0:right:down,131.0:right:up,133.0:down:down,133.5:down:up,\
190.5:w:down,191.5:w:up,192.0:right:down,192.26:right:up,192.5:w:down,194.0:w:up,\
194.5:left:down,195.5:left:up,196.0:up:down,196.1:up:up"

# The GIF's clips, in programme seconds: the cube, the plasma and tube, the
# Mandelbrot tour and the playground (kept short: the GIF stays under 3 MB).
GIF_CLIPS="between(t,52,53.5)+between(t,72,73.5)+between(t,126,128)+between(t,192.6,194.1)"
GIF_FPS=20

ensure_ffmpeg() {
    command -v ffmpeg > /dev/null && return
    echo "make_video.sh: installing ffmpeg" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    $sudo apt-get install -y -q ffmpeg
}

FRAMESHOT=$BUILD/frameshot
if [ ! -x "$FRAMESHOT" ]; then
    echo "make_video.sh: $FRAMESHOT is missing; build it: cmake --build $BUILD --target frameshot" >&2
    exit 1
fi
ensure_ffmpeg

KEYS=()
[ "$TOUR" -eq 1 ] && KEYS=(--keys "$TOUR_KEYS")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# One pass over the programme: the whole of it into the MP4, the GIF's clips
# losslessly (FFV1) into a side file for the palette pass below.
GIF_OUTPUT=()
FILTER="[0:v]scale=iw*$SCALE:ih*$SCALE:flags=neighbor,format=yuv420p[video]"
if [ "$GIF" -eq 1 ]; then
    FILTER="[0:v]split=2[whole][clips];[whole]scale=iw*$SCALE:ih*$SCALE:flags=neighbor,format=yuv420p[video];\
[clips]select='$GIF_CLIPS',setpts=N/60/TB[gif]"
    GIF_OUTPUT=(-map "[gif]" -c:v ffv1 "$TMP/clips.mkv")
fi
"$FRAMESHOT" --date "$DATE" --video-to "$TO" "${KEYS[@]}" |
    ffmpeg -nostdin -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size 320x200 \
        -framerate 60 -i - -filter_complex "$FILTER" \
        -map "[video]" -c:v libx264 -preset veryfast -crf 24 -threads 4 -movflags +faststart \
        "$BUILD/demo.mp4" "${GIF_OUTPUT[@]}"
echo "wrote $BUILD/demo.mp4"

if [ "$GIF" -eq 1 ]; then
    if [ ! -s "$TMP/clips.mkv" ]; then
        echo "make_video.sh: --to $TO ends before the GIF's clips; no GIF" >&2
        exit 0
    fi
    mkdir -p "$ROOT/docs"
    # One palette for all the clips, from the colours that change most.
    ffmpeg -nostdin -loglevel error -y -i "$TMP/clips.mkv" -filter_complex \
        "fps=$GIF_FPS,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=none" \
        "$ROOT/docs/demo.gif"
    echo "wrote $ROOT/docs/demo.gif ($(du -k "$ROOT/docs/demo.gif" | cut -f1) KiB)"
fi
