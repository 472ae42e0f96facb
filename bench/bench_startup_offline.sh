#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Does an update service that is not there slow the start? Three starts are
# timed from launch to the line "Import menu finished." (the master menu is
# on show), each with fresh settings and installation folder:
#   reference  menu.txt installed, update check done today, news off: no transfer at all
#   refused    no menu.txt, check due, news on; the service is a closed loopback port
#   silent     the same, the service accepts connections and never answers
# In the last two the menu download, the update check and the news page all
# start during startup and fail (at once, or after the 3 s time-out); the
# shipped menu must be on show as soon as in the reference run.
# Only loopback is ever contacted.
# Usage: bench/bench_startup_offline.sh [build-dir] [runs]   (not part of make test)
set -euo pipefail

BUILD_DIR=${1:-build}
RUNS=${2:-7}
BIN="$BUILD_DIR/vantix4"
DATA="$(cd "$(dirname "$0")/.." && pwd)/data"
[ -x "$BIN" ] || { echo "no $BIN: build first (make build)" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
MARK="Import menu finished."
FAILED="HTTP transfer of master definition file failed"

work=$(mktemp -d)
silent_pid=
cleanup() {
    [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A closed port: bound once, then let go.
closed_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# A listener that never accepts: connections complete in the kernel and hang.
fifo="$work/silent.port"
mkfifo "$fifo"
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(256)
print(s.getsockname()[1], flush=True)
time.sleep(900)' >"$fifo" &
silent_pid=$!
read -r silent_port <"$fifo"

# run SCENARIO INDEX -> prints "ms_to_menu ms_to_failure" (failure -1 when not seen)
run_once() {
    local scenario=$1 i=$2
    local run="$work/$scenario-$i"
    mkdir -p "$run/config/vantix4" "$run/data" "$run/cache" "$run/install"
    mkdir -m 700 "$run/runtime"
    cp "$DATA/gamelist.txt" "$DATA/gamelist_fallback.txt" "$DATA/menu_fallback.txt" "$run/install/"
    local base news last
    case $scenario in
    reference) base="http://127.0.0.1:$closed_port"; news=0; last=$(date +%F)
        cp "$DATA/menu.txt" "$run/install/" ;;
    refused) base="http://127.0.0.1:$closed_port"; news=1; last="" ;;
    silent) base="http://127.0.0.1:$silent_port"; news=1; last="" ;;
    esac
    cat >"$run/config/vantix4/settings.json" <<EOF
{"format": "vantix4-settings", "version": 1, "values": {
 "installdir": "$run/install", "webscripts_base": "$base", "VX_SHOWNEWS": $news,
 "lastupdatecheck": "$last", "VX_USER": "bench"}}
EOF
    local port=$((40000 + (RANDOM % 2000) * 4))
    local start end menu=-1 failed=-1 line
    start=$(date +%s%N)
    coproc APP {
        exec env XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$run/cache" \
            XDG_RUNTIME_DIR="$run/runtime" VANTIX4_WEBSCRIPTS_BASE= "$BIN" -udpbase "$port" 2>&1
    }
    local app_pid=$APP_PID
    # Read until the menu is shown; in the failing scenarios also until the
    # download has failed (bounded by the read time-out).
    while IFS= read -r -t 10 line <&"${APP[0]}"; do
        if [[ $menu -lt 0 && $line == *"$MARK"* ]]; then
            end=$(date +%s%N); menu=$(((end - start) / 1000000))
            [ "$scenario" = reference ] && break
        fi
        if [[ $line == *"$FAILED"* ]]; then
            end=$(date +%s%N); failed=$(((end - start) / 1000000))
            [ $menu -ge 0 ] && break
        fi
    done
    kill -TERM "$app_pid" 2>/dev/null || true
    cat <&"${APP[0]}" >/dev/null 2>&1 || true
    wait "$app_pid" 2>/dev/null || true
    if [ $menu -lt 0 ]; then
        echo "$scenario run $i: the menu never appeared" >&2
        exit 1
    fi
    echo "$menu $failed"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "vantix4 start to master menu on show, $RUNS runs each ($QT_QPA_PLATFORM), load: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A med all
scenarios=(reference refused silent)
# Warm-up, then the scenarios in turn within each round, so a change in the
# machine's load falls on all three alike.
for scenario in "${scenarios[@]}"; do run_once "$scenario" 0 >/dev/null; done
for ((i = 1; i <= RUNS; i++)); do
    for scenario in "${scenarios[@]}"; do
        read -r m f < <(run_once "$scenario" "$i")
        all[$scenario]+="$m/$f "
    done
done
for scenario in "${scenarios[@]}"; do
    menus=() fails=()
    for pair in ${all[$scenario]}; do
        menus+=("${pair%/*}"); fails+=("${pair#*/}")
    done
    med[$scenario]=$(median "${menus[@]}")
    sorted=($(printf '%s\n' "${menus[@]}" | sort -n))
    printf '  %-9s menu on show: median %4d ms (min %d, max %d)' "$scenario" "${med[$scenario]}" \
        "${sorted[0]}" "${sorted[$((RUNS - 1))]}"
    if [ "$scenario" != reference ]; then
        printf ';  download failure handled after median %d ms' "$(median "${fails[@]}")"
    fi
    printf '\n'
done
for scenario in refused silent; do
    echo "  delay with the service $scenario: $((med[$scenario] - med[reference])) ms (target: at most 50 ms)"
done
