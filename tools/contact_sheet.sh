#!/usr/bin/env bash
# One frame of each of the nine scenes, from the frame-shot tool, in a
# labelled 3x3 grid, as an 8-bit RGB PNG: BUILD/contact_sheet.png, or
# docs/contact_sheet.png (the README's copy) with --docs.
set -euo pipefail

usage() {
    cat <<'USAGE'
usage: tools/contact_sheet.sh [--build-dir DIR] [--out FILE | --docs]
  --build-dir DIR  where build/frameshot is (default: build)
  --out FILE       the picture (default: BUILD/contact_sheet.png)
  --docs           write docs/contact_sheet.png, the README's copy
USAGE
}

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build
OUT=
DATE=2026-12-20T12:34:56

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir|--out)
            [ $# -ge 2 ] || { echo "contact_sheet.sh: $1 wants a value" >&2; usage >&2; exit 2; }
            [ "$1" = --out ] && OUT=$2 || BUILD=$2
            shift 2 ;;
        --docs) OUT=$ROOT/docs/contact_sheet.png; shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "contact_sheet.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done
OUT=${OUT:-$BUILD/contact_sheet.png}
fail() { echo "contact_sheet.sh: $*" >&2; exit 1; }
[ -x "$BUILD/frameshot" ] || fail "$BUILD/frameshot is missing; build it: cmake --build $BUILD --target frameshot"
# Before the frames are rendered: where the picture goes must take it.
OUT_DIR=$(dirname "$OUT")
mkdir -p "$OUT_DIR" 2> /dev/null || fail "cannot make the directory $OUT_DIR for $OUT"
[ -w "$OUT_DIR" ] || fail "cannot write $OUT: its directory $OUT_DIR is not writable"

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
# Made beside the old picture, which a rename then replaces whole.
NEW=$OUT_DIR/.contact_sheet.$$.partial.png
trap 'rm -rf "$TMP" "$NEW"' EXIT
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
# PNG24: 8 bits a channel and no alpha; montage would write 16-bit RGBA.
montage "${TILES[@]}" -tile 3x3 -geometry +6+6 -background '#202020' -fill white \
    -pointsize 18 "PNG24:$NEW" || fail "montage could not make $OUT (its reason above)"
mv -f "$NEW" "$OUT" || fail "cannot put the picture in place as $OUT"
echo "wrote $OUT"
