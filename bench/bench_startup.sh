#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cold start of vantix4 to the end of its startup sequence (the line
# "Checking Tertiary Command line options", written once the window runs).
# Every run gets fresh, empty settings and data folders, so each start is a
# first start: installation folder seeded, game list read, sockets bound.
# The update service and news page are moved to a closed loopback port (a
# first start fetches the news): nothing leaves the machine.
# Usage: bench/bench_startup.sh [build-dir] [runs]   (not part of make test)
set -euo pipefail

BUILD_DIR=${1:-build}
RUNS=${2:-10}
BIN="$BUILD_DIR/vantix4"
[ -x "$BIN" ] || { echo "no $BIN: build first (make build)" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
MARK="Checking Tertiary Command line options"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

times=()
for ((i = 1; i <= RUNS; i++)); do
    run="$work/$i"
    mkdir -p "$run/config" "$run/data" "$run/cache"
    mkdir -m 700 "$run/runtime"
    # A base port that moves with each run, so no run waits on the last one's sockets.
    base=$((40000 + (RANDOM % 2000) * 4))
    start=$(date +%s%N)
    coproc APP {
        exec env XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" XDG_CACHE_HOME="$run/cache" \
            XDG_RUNTIME_DIR="$run/runtime" VANTIX4_WEBSCRIPTS_BASE=http://127.0.0.1:9 "$BIN" -udpbase "$base" 2>&1
    }
    app_pid=$APP_PID
    seen=0
    while IFS= read -r -t 30 line <&"${APP[0]}"; do
        if [[ $line == *"$MARK"* ]]; then
            seen=1
            break
        fi
    done
    end=$(date +%s%N)
    kill -TERM "$app_pid" 2>/dev/null || true
    # Drain the shutdown lines so the program never blocks on a full pipe.
    cat <&"${APP[0]}" >/dev/null 2>&1 || true
    wait "$app_pid" 2>/dev/null || true
    if [ "$seen" -ne 1 ]; then
        echo "run $i: the startup sequence did not finish" >&2
        exit 1
    fi
    times+=($(((end - start) / 1000000)))
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
sum=0
for t in "${times[@]}"; do sum=$((sum + t)); done
echo "vantix4 cold start to end of startup sequence, $RUNS runs ($QT_QPA_PLATFORM):"
echo "  min ${sorted[0]} ms  median ${sorted[$((RUNS / 2))]} ms  mean $((sum / RUNS)) ms  max ${sorted[$((RUNS - 1))]} ms"
echo "  target: under 400 ms"
