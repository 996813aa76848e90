#!/usr/bin/env bash
# Frame rate and peak memory of the game in a real window under Xvfb, paced as a player runs it,
# on a store with every tree bought while the character walks round the garden and the hall.
#   usage: bash scripts/window-fps.sh [BINARY] [THREADS] [WxH]
#   (defaults: build/release/beantobar, LP_NUM_THREADS=1, 540x960)
# It times a run of 60 frames and one of 660 and reports the 600 frames between, so start-up is
# left out; RSS is the game's peak resident memory in the longer run.
set -euo pipefail
bin=$(realpath "${1:-build/release/beantobar}")
threads=${2:-1}
screen=${3:-540x960}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin" prefs set GARDENLV int 6 --save "$dir/start.sqlite3" >/dev/null
"$bin" prefs set Gold int 5000 --save "$dir/start.sqlite3" >/dev/null
cat >"$dir/walk.txt" <<'WALK'
0.1 down 270 250
0.2 drag 330 250
3.0 drag 270 330
6.0 drag 210 250
9.0 drag 270 170
12.0 drag 330 250
WALK
run() {
    cp "$dir/start.sqlite3" "$dir/run.sqlite3"
    rm -f "$dir"/run.sqlite3-*
    local start end
    start=$(date +%s.%N)
    LP_NUM_THREADS=$threads xvfb-run -a -s "-screen 0 ${screen}x24" \
        /usr/bin/time -f %M -o "$dir/rss" "$bin" --save "$dir/run.sqlite3" --screen "$screen" \
        --input "$dir/walk.txt" --frames "$1" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
short=$(run 60)
long=$(run 660)
echo "fps $(awk -v a="$short" -v b="$long" 'BEGIN { printf "%.1f", 600 / (b - a) }')  rss $(($(cat "$dir/rss") / 1024)) MB" \
     "($bin, LP_NUM_THREADS=$threads, $screen)"
