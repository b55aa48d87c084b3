#!/usr/bin/env bash
# One frame of each of the nine scenes, from the frame-shot tool, in a
# labelled 3x3 grid: docs/contact_sheet.png.
#
#   tools/contact_sheet.sh [--build-dir DIR] [--out FILE]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
OUT=$ROOT/docs/contact_sheet.png
DATE=2026-12-20T12:34:56

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) BUILD=$2; shift 2 ;;
        --out) OUT=$2; shift 2 ;;
        -h|--help) sed -n '5p' "$0" | sed 's/^#  //'; exit 0 ;;
        *) echo "contact_sheet.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

# Scene number, the time of its frame, what it shows.
SCENES=(
    "0 10 ring field and triangle fractal"
    "1 30 noise, discs, twisted column"
    "2 50 translucent cube"
    "3 72 plasma and morphing tube"
    "4 100 endless-zoom square"
    "5 125 Mandelbrot explorer"
    "6 160 warped diamond bands"
    "7 181 static"
    "8 195 physics playground"
)

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
AT=()
for scene in "${SCENES[@]}"; do
    read -r _ time _ <<< "$scene"
    AT+=(--at "$time")
done
"$BUILD/frameshot" --date "$DATE" --scale 2 --out-dir "$TMP" "${AT[@]}" > /dev/null

TILES=()
for scene in "${SCENES[@]}"; do
    read -r number time label <<< "$scene"
    TILES+=(-label "$number: $label ($time s)" "$TMP/frame_$time.00.png")
done
mkdir -p "$(dirname "$OUT")"
montage "${TILES[@]}" -tile 3x3 -geometry +6+6 -background '#202020' -fill white \
    -pointsize 18 "$OUT"
echo "wrote $OUT"
