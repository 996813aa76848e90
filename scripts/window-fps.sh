#!/usr/bin/env bash
# Frame rate and peak memory of the game in a real window under Xvfb, paced as a player runs it.
#   usage: bash scripts/window-fps.sh [BINARY] [THREADS] [WxH] [WORLD]
#   (defaults: build/release/beantobar, LP_NUM_THREADS=1, 540x960, full)
# WORLD "full": everything bought (six trees, five running lines, every shelf and both counters,
# workers on every slot) while the character walks through the factory and the market hall,
# where customers shop and queue; "garden": every tree bought while the character walks round
# the garden and the hall.
# It times a run of 60 frames and one of 660 and reports the 600 frames between, so start-up is
# left out; RSS is the game's peak resident memory in the longer run.
set -euo pipefail
bin=$(realpath "${1:-build/release/beantobar}")
threads=${2:-1}
screen=${3:-540x960}
world=${4:-full}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
set_key() { "$bin" prefs set "$1" int "$2" --save "$dir/start.sqlite3" >/dev/null; }
set_key GARDENLV 6
set_key Gold 5000
if [ "$world" = full ]; then
    set_key FACTORYLV 5
    set_key COCOANUM 100
    set_key COUNTERLV 2
    set_key ENDNOW 1
    set_key LOCKPORTERNUM 5
    set_key LOCKSELLERNUM 2
    shelves=(6 4 3 2 1)
    for k in 1 2 3 4 5; do
        set_key "ISLOCK$k" 0
        set_key "CHOCOLATENUM$k" "${shelves[$((k - 1))]}"
        set_key "PORTEREMPLOYLV$k" 1
    done
    for n in 1 2 3; do set_key "FARMEREMPLOYLV$n" 1; done
    for n in 1 2; do set_key "SELLEREMPLOYLV$n" 1; done
    # Up through the back door into the hall, along the counters, back out to the factory's
    # lines.
    cat >"$dir/walk.txt" <<'WALK'
0.1 down 270 250
0.2 drag 270 330
2.2 drag 330 250
3.0 drag 270 170
3.5 drag 210 250
4.3 drag 270 170
6.8 drag 330 250
8.0 drag 270 170
9.0 drag 210 250
WALK
else
    cat >"$dir/walk.txt" <<'WALK'
0.1 down 270 250
0.2 drag 330 250
3.0 drag 270 330
6.0 drag 210 250
9.0 drag 270 170
12.0 drag 330 250
WALK
fi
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
     "($bin, LP_NUM_THREADS=$threads, $screen, $world world)"
