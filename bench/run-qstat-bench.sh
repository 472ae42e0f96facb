#!/usr/bin/env bash
# vantix4-query against qstat on the same simulated servers, in one run.
#
# usage: bench/run-qstat-bench.sh
# env:   BUILD_DIR     the build folder (default: build in the repository)
#        FARM          the simulated-server farm (default: $BUILD_DIR/bench/vantix-farm)
#        VANTIX_QUERY  the vantix4-query binary (default: $BUILD_DIR/vantix4-query)
#        MEASURE       the measuring launcher (default: $BUILD_DIR/bench/vantix-measure)
#        QT_FLOOR      a program that only starts the Qt runtime (default:
#                      $BUILD_DIR/bench/vantix-qt-floor; its row is left out when missing)
#        RATE          --rate given to vantix4-query (default 40000: the fastest at which a
#                      10 ms burst's replies still fit the socket buffer the kernel grants
#                      here, so that they are read a burst at a time; CPU per reply falls
#                      as bursts grow: 9 µs at 10,000/s, 5.5 µs at 40,000/s)
#        REPEAT_SMALL  runs of each tool for the rows of 1,000 servers, alternating; the
#                      run with the median CPU per reply is shown (default 5: a single
#                      run of either tool swings by a third on a shared machine)
#        BENCH_GROUPS  which runs (default "q3 a2s master"; "big" adds 100,000 Quake 3 servers)
#        Q3_PORT, SQ_PORT, MASTER_PORT  farm ports (default 27960, 27015, 27950); they must be free
#        KEEP=1        keep the work folder (outputs, time -v reports, farm logs)
# needs: qstat (quakestat), taskset. Loopback only; the farm runs on CPU 0 and the
#        tools on CPU 1; every farm is stopped by its PID.
# Each tool's CPU time is its own (user + system from exec to exit, as the kernel
# counts it for that process), not its launcher's: a shell's time keyword around
# GNU time and taskset added about 4 ms a run, which at 1,000 servers is a third of
# our figure and a tenth of qstat's.
# A server counts as answered only when the printed host name is the farm's name for
# that very address ("farm <ip>:<port> p<K>").
# Each tool's start-up (an empty list, nothing sent) is measured in the same run. It is
# part of every figure above; the last ratio column takes it out of both tools' CPU, so
# that the cost of the replies themselves can be compared where start-up weighs most
# (1,000 servers: starting the Qt runtime cost 1.5 ms more than qstat's start on one machine
# here, and 13 ms more on another whose page faults cost ten times as much).
# Beside them runs a program that does nothing but start the Qt runtime: the floor
# under any Qt program's CPU. The last table takes it from a third of qstat's CPU
# for each work and shares what is left among the replies: a Qt-based tool that
# spends more than that on each reply cannot reach a third of qstat's CPU per
# reply on this machine, however short its own start.
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$REPO/build}"
FARM="${FARM:-$BUILD_DIR/bench/vantix-farm}"
QUERY="${VANTIX_QUERY:-$BUILD_DIR/vantix4-query}"
MEASURE="${MEASURE:-$BUILD_DIR/bench/vantix-measure}"
QT_FLOOR="${QT_FLOOR:-$BUILD_DIR/bench/vantix-qt-floor}"
RATE="${RATE:-40000}"
REPEAT_SMALL="${REPEAT_SMALL:-5}"
Q3_PORT="${Q3_PORT:-27960}"
SQ_PORT="${SQ_PORT:-27015}"
MASTER_PORT="${MASTER_PORT:-27950}"
for tool in quakestat taskset; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: benchmark skipped" >&2; exit 0; }
done
[ -x "$MEASURE" ] || { echo "$MEASURE not built (target vantix-measure): benchmark skipped" >&2; exit 0; }
[ -x "$FARM" ] || { echo "$FARM not built (target vantix-farm): benchmark skipped" >&2; exit 0; }
[ -x "$QUERY" ] || { echo "$QUERY not built: benchmark skipped" >&2; exit 0; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qstat-bench.XXXXXX")"
FARM_PID=""
cleanup() {
  if [ -n "$FARM_PID" ]; then kill "$FARM_PID" 2>/dev/null || true; wait "$FARM_PID" 2>/dev/null || true; fi
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

start_farm() { # farm options...
  : >"$WORK/farm.log"
  rm -f "$WORK/list.txt"
  taskset -c 0 "$FARM" --ttl 900 --list "$WORK/list.txt" "$@" 2>"$WORK/farm.log" &
  FARM_PID=$!
  for _ in $(seq 100); do grep -q servers "$WORK/farm.log" 2>/dev/null && break; sleep 0.1; done
  # A port already taken would send both tools to some other program's servers.
  if ! kill -0 "$FARM_PID" 2>/dev/null || [ ! -s "$WORK/list.txt" ]; then
    echo "the farm did not start ($*):" >&2; cat "$WORK/farm.log" >&2; exit 1
  fi
}
stop_farm() {
  kill "$FARM_PID" 2>/dev/null || true; wait "$FARM_PID" 2>/dev/null || true; FARM_PID=""
}

# Figures of the last run: WALL CPU RSS_MB ANSWERED
measure() { # servers answered
  read -r WALL CPU RSS <"$WORK/measure.txt"
  CPU=$(awk -v c="$CPU" 'BEGIN {printf "%.4f", c}')
  RSS=$(awk -v r="$RSS" 'BEGIN {printf "%.1f", r / 1024}')
  ANSWERED=$2
  SERVERS=$1
}
row() { # label
  awk -v l="$1" -v s="$SERVERS" -v a="$ANSWERED" -v w="$WALL" -v c="$CPU" -v r="$RSS" \
    'BEGIN { printf "| %s | %d | %.2f | %.4f | %s | %s | %d (%.2f %%) |\n", l, s, w, c,
             a ? sprintf("%.1f", c * 1e6 / a) : "-", r, a, 100 * a / s }'
}
ratio() { # label: vantix figures over qstat's
  awk -v l="$1" -v w1="$QWALL" -v c1="$QCPU" -v r1="$QRSS" -v a1="$QANS" -v w2="$WALL" -v c2="$CPU" -v r2="$RSS" -v a2="$ANSWERED" \
    -v s1="$QSTART" -v s2="$VSTART" \
    'BEGIN { pr = (a1 && a2 && c1 > 0) ? sprintf("%.2f", (c2 / a2) / (c1 / a1)) : "-";
             cr = c1 > 0 ? sprintf("%.2f", c2 / c1) : "-";
             sr = (a1 && a2 && c1 > s1 && c2 > s2) ? sprintf("%.2f", ((c2 - s2) / a2) / ((c1 - s1) / a1)) : "-";
             printf "| %s | %.2f | %s | %s | %.2f | %+d | %s |\n", l, w2 / w1, cr, pr, r2 / r1, a2 - a1, sr }' >>"$WORK/ratios.md"
}

# index(), not a regular expression made of each line: that is slow on 100,000 lines.
qstat_answered() { awk -F, 'index($3, "farm " $2 " ") == 1 {n++} END {print n + 0}' "$WORK/out.txt"; }
vantix_answered() { awk -F, 'NR > 1 && index($7, "farm " $1 " ") == 1 {n++} END {print n + 0}' "$WORK/out.txt"; }

# One tool on CPU 1: its wall time, its own CPU time and its peak RSS.
timed() { # command...
  rm -f "$WORK/measure.txt"
  "$MEASURE" --cpu 1 --out "$WORK/measure.txt" -- "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" || true
  [ -s "$WORK/measure.txt" ] || { echo "could not run $1:" >&2; cat "$WORK/err.txt" >&2; exit 1; }
}

QFAST=(-maxsim 1000 -sendinterval 0 -retry 3 -interval 0.2 -timeout 600)
# The run of a tool, out of those in FILE ("WALL CPU RSS ANSWERED" lines), with the
# median CPU per reply; a run nobody answered counts as the worst.
median_run() { # file
  read -r WALL CPU RSS ANSWERED < <(awk '{print ($4 > 0 ? $2 / $4 : 1e9), $0}' "$1" | sort -g |
    awk '{line[NR] = $0} END {print line[int((NR + 1) / 2)]}' | cut -d' ' -f2-)
}

# Each tool's own start-up: an empty list, so nothing is sent; the median of
# REPEAT_SMALL runs of each, alternating, and of the Qt runtime alone. Sets
# QSTART, VSTART and FLOOR (CPU seconds; FLOOR is empty without its program).
startup_pair() {
  local i
  : >"$WORK/empty.txt"
  : >"$WORK/qstat.runs"
  : >"$WORK/vantix.runs"
  : >"$WORK/floor.runs"
  for ((i = 0; i < REPEAT_SMALL; i++)); do
    timed quakestat -raw , -nh -default q3s "${QFAST[@]}" -f "$WORK/empty.txt"
    cat "$WORK/measure.txt" >>"$WORK/qstat.runs"
    timed "$QUERY" --quiet --csv --game Q3 --rate "$RATE" --file "$WORK/empty.txt"
    cat "$WORK/measure.txt" >>"$WORK/vantix.runs"
    if [ -x "$QT_FLOOR" ]; then
      timed "$QT_FLOOR"
      cat "$WORK/measure.txt" >>"$WORK/floor.runs"
    fi
  done
  QSTART=$(startup_row "qstat fast: start-up only, empty list" "$WORK/qstat.runs")
  VSTART=$(startup_row "vantix4-query: start-up only, empty list" "$WORK/vantix.runs")
  FLOOR=""
  [ -s "$WORK/floor.runs" ] &&
    FLOOR=$(startup_row "the Qt runtime alone: a program that only starts it" "$WORK/floor.runs")
  return 0
}
startup_row() { # label runs-file: the row goes to fd 3 (the table), the median CPU seconds to stdout
  sort -k2 -g "$2" | awk -v t="$1" -v n="$REPEAT_SMALL" '{line[NR] = $0} END {
    split(line[int((NR + 1) / 2)], f, " ");
    printf "| %s (median of %d runs) | 0 | %.3f | %.4f | - | %.1f | - |\n", t, n, f[1], f[2], f[3] / 1024 >"/dev/fd/3";
    printf "%.6f\n", f[2] }'
}
# A third of qstat's CPU for a work, less the Qt runtime's start, per reply: what
# a Qt program may spend on each reply to stay within a third of qstat's CPU; and
# what we spend on each, our own start taken out.
budget() { # label
  [ -n "$FLOOR" ] && [ "$ANSWERED" -gt 0 ] || return 0
  awk -v l="$1" -v q="$QCPU" -v f="$FLOOR" -v v="$CPU" -v s="$VSTART" -v a="$ANSWERED" \
    'BEGIN { left = (q / 3 - f) * 1e6 / a; ours = (v - s) * 1e6 / a;
             printf "| %s | %.1f | %.1f | %.1f | %.1f | %s |\n", l, q * 1000 / 3, f * 1000, left, ours,
             (ours <= left) ? "yes" : (left <= 0 ? "no: the Qt runtime alone is above it" : "no") }' >>"$WORK/budget.md"
}

pair() { # label servers qstat-type vantix-game -- farm options
  local label=$1 servers=$2 qtype=$3 game=$4 runs=1 i; shift 5
  [ "$servers" -le 1000 ] && runs=$REPEAT_SMALL
  : >"$WORK/qstat.runs"
  : >"$WORK/vantix.runs"
  for ((i = 0; i < runs; i++)); do
    start_farm "$@"
    timed quakestat -raw , -nh -default "$qtype" "${QFAST[@]}" -f "$WORK/list.txt"
    stop_farm
    measure "$servers" "$(qstat_answered)"
    echo "$WALL $CPU $RSS $ANSWERED" >>"$WORK/qstat.runs"
    start_farm "$@"
    timed "$QUERY" --quiet --csv --game "$game" --rate "$RATE" --file "$WORK/list.txt"
    stop_farm
    measure "$servers" "$(vantix_answered)"
    echo "$WALL $CPU $RSS $ANSWERED" >>"$WORK/vantix.runs"
  done
  [ "$runs" -gt 1 ] && label="$label (median of $runs runs)"
  median_run "$WORK/qstat.runs"
  row "qstat fast: $label"
  QWALL=$WALL QCPU=$CPU QRSS=$RSS QANS=$ANSWERED
  median_run "$WORK/vantix.runs"
  row "vantix4-query --rate $RATE: $label"
  ratio "$label"
  budget "$label"
}

master_pair() { # label loss -- farm options
  local label=$1 loss=$2; shift 3
  start_farm --addrs 10000 --ports "$Q3_PORT" --q3master "$MASTER_PORT" --loss "$loss" "$@"
  rm -f "$WORK/q3m.txt"
  timed quakestat -q3m,outfile "127.0.0.1:$MASTER_PORT,$WORK/q3m.txt" -raw ,
  stop_farm
  measure 10000 "$(sort -u "$WORK/q3m.txt" 2>/dev/null | grep -c '^q3s ' || true)"
  row "qstat -q3m,outfile: $label"
  QWALL=$WALL QCPU=$CPU QRSS=$RSS QANS=$ANSWERED
  start_farm --addrs 10000 --ports "$Q3_PORT" --q3master "$MASTER_PORT" --loss "$loss" "$@"
  timed "$QUERY" --quiet --master Q3 "127.0.0.1:$MASTER_PORT" --list-only
  stop_farm
  measure 10000 "$(sort -u "$WORK/out.txt" | grep -c '^127\.' || true)"
  row "vantix4-query --master Q3 --list-only: $label"
  ratio "master: $label"
}

echo "| tool: work | servers | wall s | CPU s | CPU µs/reply | max RSS MB | answered |"
echo "|---|---|---|---|---|---|---|"
echo "| work | wall ratio | CPU ratio | CPU/reply ratio | RSS ratio | answered difference | CPU/reply ratio, start-up taken out |" >"$WORK/ratios.md"
echo "|---|---|---|---|---|---|---|" >>"$WORK/ratios.md"
echo "| work | a third of qstat's CPU, ms | the Qt runtime's start, ms | left per reply, µs | vantix4-query per reply without its start, µs | within |" >"$WORK/budget.md"
echo "|---|---|---|---|---|---|" >>"$WORK/budget.md"
startup_pair 3>&1

Q3=(--ports "$Q3_PORT")
SQ=(--ports "$SQ_PORT" --a2s-challenge 100)
for group in ${BENCH_GROUPS:-q3 a2s master}; do case "$group" in
q3)
  pair "1,000 Quake 3" 1000 q3s Q3 -- --addrs 1000 "${Q3[@]}"
  pair "1,000 Quake 3, 5 % loss" 1000 q3s Q3 -- --addrs 1000 "${Q3[@]}" --loss 5
  pair "10,000 Quake 3" 10000 q3s Q3 -- --addrs 10000 "${Q3[@]}"
  pair "10,000 Quake 3, 5 % loss" 10000 q3s Q3 -- --addrs 10000 "${Q3[@]}" --loss 5
  pair "10,000 Quake 3, replies 50-70 ms late" 10000 q3s Q3 -- --addrs 10000 "${Q3[@]}" --delay 50 --jitter 20 ;;
a2s)
  pair "1,000 Source, info challenge" 1000 a2s SQ -- --addrs 1000 "${SQ[@]}"
  pair "1,000 Source, info challenge, 5 % loss" 1000 a2s SQ -- --addrs 1000 "${SQ[@]}" --loss 5
  pair "1,000 Source, info challenge, replies 50-70 ms late" 1000 a2s SQ -- --addrs 1000 "${SQ[@]}" --delay 50 --jitter 20 ;;
big)
  pair "100,000 Quake 3" 100000 q3s Q3 -- --addrs 100000 "${Q3[@]}"
  pair "100,000 Quake 3, 5 % loss" 100000 q3s Q3 -- --addrs 100000 "${Q3[@]}" --loss 5 ;;
master)
  master_pair "10,000 listed, EOT in the last datagram only" 0 --
  master_pair "10,000 listed, EOT in the last datagram only, 5 % loss" 5 --
  master_pair "10,000 listed, EOT in every datagram" 0 -- --eot-every ;;
*) echo "unknown group $group" >&2; exit 2 ;;
esac; done

echo
echo "Ratios (vantix4-query / qstat; below 1 is better, except answered):"
cat "$WORK/ratios.md"
if [ -n "$FLOOR" ] && [ "$(wc -l <"$WORK/budget.md")" -gt 2 ]; then
  echo
  echo "A third of qstat's CPU, less the start of the Qt runtime alone, per reply (the runs above):"
  cat "$WORK/budget.md"
fi
