#!/usr/bin/env bash
# Frame rate and peak memory of the game in a real window under Xvfb, paced as a player runs it.
#   usage: bash scripts/window-fps.sh [BINARY] [THREADS] [WxH] [WORLD]
#   (defaults: build/release/beantobar, LP_NUM_THREADS=1, 540x960, full)
# WORLD "full": everything bought (six trees, five running lines, every shelf and both counters,
# workers on every slot) while the character walks through the factory and the market hall,
# where customers shop and queue; "garden": every tree bought while the character walks round
# the garden and the hall.
# It plays 660 frames twice and reports the 600 after the first 60, so start-up is left out: once
# paced as a player runs it (fps, and RSS: the game's peak resident memory), once unpaced (the
# game's waits between frames taken away by scripts/window-fps-clock.c, so a frame's cost shows
# in milliseconds: the mean, percentiles and the worst frame).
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
# The clock goes into the game alone (not Xvfb or time), built fresh for this machine.
cc -O2 -shared -fPIC -o "$dir/clock.so" "$(dirname "$0")/window-fps-clock.c" -ldl
# run FRAMES PACED: plays, keeping the time of every swap in $dir/swaps and the peak RSS in
# $dir/rss. Unpaced, each frame steps a fixed 1/60 s, so it shows the same moment of the walk as
# the paced run's frame of the same number.
run() {
    cp "$dir/start.sqlite3" "$dir/run.sqlite3"
    rm -f "$dir"/run.sqlite3-*
    local unpaced=0 step=()
    if [ "$2" = unpaced ]; then
        unpaced=1
        step=(--dt 0.0166667)
    fi
    LP_NUM_THREADS=$threads xvfb-run -a -s "-screen 0 ${screen}x24" \
        /usr/bin/time -f %M -o "$dir/rss" \
        env LD_PRELOAD="$dir/clock.so" FPS_SWAPS="$dir/swaps" FPS_UNPACED=$unpaced \
        "$bin" --save "$dir/run.sqlite3" --screen "$screen" --input "$dir/walk.txt" \
        --frames "$1" "${step[@]}" >/dev/null 2>&1
    if [ "$(wc -l <"$dir/swaps")" -lt "$1" ]; then
        echo "window-fps: $bin drew fewer than $1 frames" >&2
        exit 1
    fi
}
# Frames 61 to 660: start-up and the first frames are left out.
run 660 paced
rss=$(($(cat "$dir/rss") / 1024))
fps=$(awk 'NR == 60 { a = $1 } NR == 660 { printf "%.1f", 600000 / ($1 - a) }' "$dir/swaps")
run 660 unpaced
cost=$(awk 'NR > 60 && NR <= 660 { print $1 - last } { last = $1 }' "$dir/swaps" | sort -g |
    awk '{ d[NR] = $1; sum += $1 }
         END { printf "%.2f ms/frame (median %.2f, p95 %.2f, p99 %.2f, worst %.2f)",
                      sum / NR, d[int(NR * 0.5)], d[int(NR * 0.95)], d[int(NR * 0.99)], d[NR] }')
cpu=$(awk 'NR == 60 { a = $2 } NR == 660 { printf "%.2f", ($2 - a) / 600 }' "$dir/swaps")
echo "fps $fps paced, unpaced $cost, cpu $cpu ms/frame, rss $rss MB ($bin, LP_NUM_THREADS=$threads, $screen, $world world)"
