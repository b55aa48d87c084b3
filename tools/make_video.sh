#!/usr/bin/env bash
# Renders the programme deterministically with the frame-shot tool (one frame
# per tick, a fixed CMOS date, a scripted tour of the two interactive scenes)
# and makes demo.mp4 (60 frames/s, every pixel a sharp square, H.264) and
# demo.gif (a few seconds of the liveliest scenes, for the README) in
# BUILD, or in --out-dir. docs/demo.gif, the README's copy, is rewritten
# only with --docs.
#
# One run at a time writes into an output directory (a second one says so
# and stops), and the outputs are replaced only once both are complete: a
# run stopped by Ctrl-C, or one that fills the disk, leaves the previous
# ones as they were.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: tools/make_video.sh [--build-dir DIR] [--out-dir DIR] [--to SECONDS] [--scale N]
                           [--date YYYY-MM-DDTHH:MM:SS] [--no-tour] [--no-gif] [--docs]
  --build-dir DIR  where build/frameshot is (default: build)
  --out-dir DIR    where demo.mp4 and demo.gif go (default: the build directory)
  --to SECONDS     how much of the programme (default 200); the GIF takes the
                   part of its clips (52, 72, 126 and 192.6 s) rendered by then
  --scale N        pixels enlarged N times, an even number (default 2)
  --no-tour        no scripted keys in the interactive scenes
  --no-gif         the MP4 only
  --docs           write the GIF to docs/demo.gif, the README's copy
Another make_video.sh writing to the same directory makes this one stop;
Ctrl-C or a full disk leaves the previous outputs in place.
USAGE
}

bad_usage() { echo "make_video.sh: $*" >&2; usage >&2; exit 2; }

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
OUT=
TO=200
SCALE=2   # even, so that H.264's half-resolution colour lines up with the pixels
DATE=2026-12-20T12:34:56
TOUR=1
GIF=1
DOCS=0

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir|--out-dir|--to|--scale|--date)
            [ $# -ge 2 ] || bad_usage "$1 wants a value"
            case "$1" in
                --build-dir) BUILD=$2 ;;
                --out-dir) OUT=$2 ;;
                --to) [[ "$2" =~ ^[0-9]+([.][0-9]+)?$ ]] || bad_usage "--to wants seconds, not '$2'"; TO=$2 ;;
                --scale) [[ "$2" =~ ^[0-9]*[02468]$ ]] && [ "$2" -gt 0 ] || bad_usage "--scale wants an even number, not '$2'"; SCALE=$2 ;;
                --date) DATE=$2 ;;
            esac
            shift 2 ;;
        --no-tour) TOUR=0; shift ;;
        --no-gif) GIF=0; shift ;;
        --docs) DOCS=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) bad_usage "unknown argument '$1'" ;;
    esac
done
OUT=${OUT:-$BUILD}
GIF_FILE=$OUT/demo.gif
[ "$DOCS" -eq 1 ] && GIF_FILE=$ROOT/docs/demo.gif

# Scene 5 (from 120 s): pan to the seahorse valley, zoom in, spin one way
# and the other, zoom back out. Scene 8 (from 190 s): walk up to the first box,
# turn, walk on, look round and tilt the view.
TOUR_KEYS="122.0:a:down,122.2:a:up,122.5:w:down,122.534:w:up,123.0:up:down,123.5:up:up,\
126.0:left:down,127.0:left:up,130.0:right:down,131.0:right:up,133.0:down:down,133.5:down:up,\
190.5:w:down,191.5:w:up,192.0:right:down,192.26:right:up,192.5:w:down,194.0:w:up,\
194.5:left:down,195.5:left:up,196.0:up:down,196.1:up:up"

# The GIF's clips, from and to in programme seconds: the cube, the plasma
# and tube, the Mandelbrot tour and the playground (kept short: the GIF
# stays under 3 MB).
GIF_CLIPS=("52 53.5" "72 73.5" "126 128" "192.6 194.1")
GIF_FPS=20

# ffmpeg's frame selection for the part of the clips before --to; a clip
# needs a tenth of a second (six frames) of it. Empty if none has.
clips_before() {
    local clip from to select=""
    for clip in "${GIF_CLIPS[@]}"; do
        read -r from to <<< "$clip"
        to=$(awk -v from="$from" -v to="$to" -v end="$1" \
            'BEGIN { if (from + 0.1 <= end) print (to < end ? to : end) }')
        [ -n "$to" ] && select+="${select:++}between(t,$from,$to)"
    done
    echo "$select"
}

FRAMESHOT=$BUILD/frameshot
if [ ! -x "$FRAMESHOT" ]; then
    echo "make_video.sh: $FRAMESHOT is missing; build it: cmake --build $BUILD --target frameshot" >&2
    exit 1
fi
command -v ffmpeg > /dev/null || "$ROOT/tools/install_deps.sh" video
fail() { echo "make_video.sh: $*" >&2; exit 1; }
mkdir -p "$OUT" 2> /dev/null || fail "cannot make the output directory $OUT"
[ -w "$OUT" ] || fail "cannot write to the output directory $OUT"
[ "$DOCS" -eq 0 ] || [ -w "$(dirname "$GIF_FILE")" ] || fail "cannot write to $(dirname "$GIF_FILE")"

# The lock lasts as long as this shell: flock lets go when it ends, however.
exec 9>> "$OUT/.make_video.lock" || fail "cannot make the lock $OUT/.make_video.lock"
flock -n 9 || fail "another make_video.sh is writing to $OUT; wait for it to finish"

KEYS=()
[ "$TOUR" -eq 1 ] && KEYS=(--keys "$TOUR_KEYS")
TMP=$(mktemp -d)
# The new outputs are made beside the old ones (a rename then replaces
# each whole) under names of this run; whatever ends the run removes them.
NEW_MP4=$OUT/.demo.$$.partial.mp4
NEW_GIF=$(dirname "$GIF_FILE")/.demo.$$.partial.gif
trap 'rm -rf "$TMP" "$NEW_MP4" "$NEW_GIF"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One pass over the programme: the whole of it into the MP4, the GIF's clips
# losslessly (FFV1) into a side file for the palette pass below.
GIF_OUTPUT=()
FILTER="[0:v]scale=iw*$SCALE:ih*$SCALE:flags=neighbor,format=yuv420p[video]"
GIF_SELECT=$(clips_before "$TO")
if [ "$GIF" -eq 1 ] && [ -z "$GIF_SELECT" ]; then
    GIF=0
    echo "make_video.sh: no GIF: its first clip starts at ${GIF_CLIPS[0]%% *} s, and --to $TO ends before" >&2
fi
if [ "$GIF" -eq 1 ]; then
    FILTER="[0:v]split=2[whole][clips];[whole]scale=iw*$SCALE:ih*$SCALE:flags=neighbor,format=yuv420p[video];\
[clips]select='$GIF_SELECT',setpts=N/60/TB[gif]"
    GIF_OUTPUT=(-map "[gif]" -c:v ffv1 "$TMP/clips.mkv")
fi
# frameshot's progress line ends with its last frame; a failure's message
# starts on a line of its own.
if ! "$FRAMESHOT" --date "$DATE" --video-to "$TO" "${KEYS[@]}" |
    ffmpeg -nostdin -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size 320x200 \
        -framerate 60 -i - -filter_complex "$FILTER" \
        -map "[video]" -c:v libx264 -preset veryfast -crf 24 -threads 4 -movflags +faststart \
        "$NEW_MP4" "${GIF_OUTPUT[@]}"; then
    echo >&2
    fail "rendering the video failed (frameshot's or ffmpeg's reason above); $OUT keeps its previous outputs"
fi

if [ "$GIF" -eq 1 ]; then
    # One palette for all the clips, from the colours that change most.
    ffmpeg -nostdin -loglevel error -y -i "$TMP/clips.mkv" -filter_complex \
        "fps=$GIF_FPS,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=none" \
        -f gif "$NEW_GIF" ||
        fail "making the GIF failed (ffmpeg's reason above); $OUT keeps its previous outputs"
fi

# Both complete: only now are the previous outputs replaced.
mv -f "$NEW_MP4" "$OUT/demo.mp4" || fail "cannot put the video in place as $OUT/demo.mp4"
echo "wrote $OUT/demo.mp4"
if [ "$GIF" -eq 1 ]; then
    mv -f "$NEW_GIF" "$GIF_FILE" || fail "cannot put the GIF in place as $GIF_FILE"
    echo "wrote $GIF_FILE ($(du -k "$GIF_FILE" | cut -f1) KiB)"
fi
