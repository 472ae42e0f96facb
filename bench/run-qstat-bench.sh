#!/usr/bin/env bash
# vantix4-query against qstat on the same simulated servers (udp-farm), in one run.
#
# usage: bench/run-qstat-bench.sh [FARM_SOURCE]
#   FARM_SOURCE  udp-farm.c (default: $UDP_FARM_SOURCE, else ../shared/tools/udp-farm.c
#                relative to the repository); the benchmark is skipped when it is absent.
# env:   VANTIX_QUERY  the vantix4-query binary (default: build/vantix4-query)
#        RATE          --rate given to vantix4-query (default 10000)
#        BENCH_GROUPS  which runs (default "q3 a2s master"; "big" adds 100,000 Quake 3 servers)
#        KEEP=1        keep the work folder (outputs, time -v reports, farm logs)
# needs: gcc, qstat (quakestat), GNU time (/usr/bin/time), taskset. Loopback only; the farm
#        runs on CPU 0 and the tools on CPU 1; every farm is stopped by its PID.
# A server counts as answered only when the printed host name is the farm's name for
# that very address ("farm <ip>:<port> p<K>").
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SRC="${1:-${UDP_FARM_SOURCE:-$REPO/../shared/tools/udp-farm.c}}"
QUERY="${VANTIX_QUERY:-$REPO/build/vantix4-query}"
RATE="${RATE:-10000}"
if [ ! -f "$SRC" ]; then echo "udp-farm.c not found at $SRC: benchmark skipped" >&2; exit 0; fi
for tool in gcc quakestat taskset; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: benchmark skipped" >&2; exit 0; }
done
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) not installed: benchmark skipped" >&2; exit 0; }
[ -x "$QUERY" ] || { echo "$QUERY not built: benchmark skipped" >&2; exit 0; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/qstat-bench.XXXXXX")"
FARM="$WORK/udp-farm"
FARM_PID=""
gcc -O2 -o "$FARM" "$SRC"
cleanup() {
  if [ -n "$FARM_PID" ]; then kill "$FARM_PID" 2>/dev/null || true; wait "$FARM_PID" 2>/dev/null || true; fi
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

start_farm() { # farm options...
  : >"$WORK/farm.log"
  taskset -c 0 "$FARM" --ttl 900 --list "$WORK/list.txt" "$@" 2>"$WORK/farm.log" &
  FARM_PID=$!
  for _ in $(seq 100); do grep -q servers "$WORK/farm.log" 2>/dev/null && break; sleep 0.1; done
}
stop_farm() {
  kill "$FARM_PID" 2>/dev/null || true; wait "$FARM_PID" 2>/dev/null || true; FARM_PID=""
}

# Figures of the last run: WALL CPU RSS_MB ANSWERED
measure() { # servers answered
  local t="$WORK/time.txt"
  WALL=$(awk -F': ' '/Elapsed \(wall/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$t")
  CPU=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.3f", u + s}' "$t")
  RSS=$(awk -F': ' '/Maximum resident/ {printf "%.1f", $2 / 1024}' "$t")
  ANSWERED=$2
  SERVERS=$1
}
row() { # label
  awk -v l="$1" -v s="$SERVERS" -v a="$ANSWERED" -v w="$WALL" -v c="$CPU" -v r="$RSS" \
    'BEGIN { printf "| %s | %d | %.2f | %.2f | %s | %s | %d (%.2f %%) |\n", l, s, w, c,
             a ? sprintf("%.1f", c * 1e6 / a) : "-", r, a, 100 * a / s }'
}
ratio() { # label: vantix figures over qstat's
  awk -v l="$1" -v w1="$QWALL" -v c1="$QCPU" -v r1="$QRSS" -v a1="$QANS" -v w2="$WALL" -v c2="$CPU" -v r2="$RSS" -v a2="$ANSWERED" \
    'BEGIN { pr = (a1 && a2) ? sprintf("%.2f", (c2 / a2) / (c1 / a1)) : "-";
             printf "| %s | %.2f | %.2f | %s | %.2f | %+d |\n", l, w2 / w1, c2 / c1, pr, r2 / r1, a2 - a1 }' >>"$WORK/ratios.md"
}

# index(), not a regular expression made of each line: that is slow on 100,000 lines.
qstat_answered() { awk -F, 'index($3, "farm " $2 " ") == 1 {n++} END {print n + 0}' "$WORK/out.txt"; }
vantix_answered() { awk -F, 'NR > 1 && index($7, "farm " $1 " ") == 1 {n++} END {print n + 0}' "$WORK/out.txt"; }

QFAST=(-maxsim 1000 -sendinterval 0 -retry 3 -interval 0.2 -timeout 600)
pair() { # label servers qstat-type vantix-game -- farm options
  local label=$1 servers=$2 qtype=$3 game=$4; shift 5
  start_farm "$@"
  /usr/bin/time -v -o "$WORK/time.txt" taskset -c 1 quakestat -raw , -nh -default "$qtype" "${QFAST[@]}" \
    -f "$WORK/list.txt" >"$WORK/out.txt" 2>"$WORK/err.txt" || true
  stop_farm
  measure "$servers" "$(qstat_answered)"
  row "qstat fast: $label"
  QWALL=$WALL QCPU=$CPU QRSS=$RSS QANS=$ANSWERED
  start_farm "$@"
  /usr/bin/time -v -o "$WORK/time.txt" taskset -c 1 "$QUERY" --quiet --csv --game "$game" --rate "$RATE" \
    --file "$WORK/list.txt" >"$WORK/out.txt" 2>"$WORK/err.txt" || true
  stop_farm
  measure "$servers" "$(vantix_answered)"
  row "vantix4-query --rate $RATE: $label"
  ratio "$label"
}

master_pair() { # label loss -- farm options
  local label=$1 loss=$2; shift 3
  start_farm --addrs 10000 --ports 27960 --q3master 27950 --loss "$loss" "$@"
  rm -f "$WORK/q3m.txt"
  /usr/bin/time -v -o "$WORK/time.txt" taskset -c 1 quakestat -q3m,outfile "127.0.0.1:27950,$WORK/q3m.txt" \
    -raw , >"$WORK/out.txt" 2>&1 || true
  stop_farm
  measure 10000 "$(sort -u "$WORK/q3m.txt" 2>/dev/null | grep -c '^q3s ' || true)"
  row "qstat -q3m,outfile: $label"
  QWALL=$WALL QCPU=$CPU QRSS=$RSS QANS=$ANSWERED
  start_farm --addrs 10000 --ports 27960 --q3master 27950 --loss "$loss" "$@"
  /usr/bin/time -v -o "$WORK/time.txt" taskset -c 1 "$QUERY" --quiet --master Q3 127.0.0.1:27950 --list-only \
    >"$WORK/out.txt" 2>"$WORK/err.txt" || true
  stop_farm
  measure 10000 "$(sort -u "$WORK/out.txt" | grep -c '^127\.' || true)"
  row "vantix4-query --master Q3 --list-only: $label"
  ratio "master: $label"
}

echo "| tool: work | servers | wall s | CPU s | CPU µs/reply | max RSS MB | answered |"
echo "|---|---|---|---|---|---|---|"
echo "| work | wall ratio | CPU ratio | CPU/reply ratio | RSS ratio | answered difference |" >"$WORK/ratios.md"
echo "|---|---|---|---|---|---|" >>"$WORK/ratios.md"

for group in ${BENCH_GROUPS:-q3 a2s master}; do case "$group" in
q3)
  pair "1,000 Quake 3" 1000 q3s Q3 -- --addrs 1000 --ports 27960
  pair "10,000 Quake 3" 10000 q3s Q3 -- --addrs 10000 --ports 27960
  pair "10,000 Quake 3, 5 % loss" 10000 q3s Q3 -- --addrs 10000 --ports 27960 --loss 5
  pair "10,000 Quake 3, replies 50-70 ms late" 10000 q3s Q3 -- --addrs 10000 --ports 27960 --delay 50 --jitter 20 ;;
a2s)
  pair "1,000 Source, info challenge" 1000 a2s SQ -- --addrs 1000 --ports 27015 --a2s-challenge 100
  pair "1,000 Source, info challenge, 5 % loss" 1000 a2s SQ -- --addrs 1000 --ports 27015 --a2s-challenge 100 --loss 5 ;;
big)
  pair "100,000 Quake 3" 100000 q3s Q3 -- --addrs 100000 --ports 27960 ;;
master)
  master_pair "10,000 listed, EOT in the last datagram only" 0 --
  master_pair "10,000 listed, EOT in the last datagram only, 5 % loss" 5 -- ;;
*) echo "unknown group $group" >&2; exit 2 ;;
esac; done

echo
echo "Ratios (vantix4-query / qstat; below 1 is better, except answered):"
cat "$WORK/ratios.md"
