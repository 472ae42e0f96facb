#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Does an update service that is not there slow the start?

vantix4 is started again and again with fresh settings and installation
folder, in three scenarios taken in turn (so a changing machine load falls on
all three alike), and the time from launch to each startup milestone is read
from its log:
  reference  menu.txt installed, update check done today, news off: no transfer at all
  refused    no menu.txt, check due, news on; the service is a closed loopback port
  silent     the same, the service accepts connections and never answers
In the last two the menu download, the update check and the news page all
start and fail (at once, or after the 3 s time-out); the shipped menu must be
on show as soon as in the reference run. Only loopback is ever contacted.

Usage: bench/bench_startup_offline.py [build-dir] [rounds]   (not part of make test)
"""
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import date

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 9
BIN = os.path.join(BUILD, "vantix4")
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
MARKS = [
    ("window built", "State Loading Finished."),
    ("second stage", "Loading Master Server Menu..."),
    ("menu on show", "Import menu finished."),
]
FAILED = "HTTP transfer of master definition file failed"
SCENARIOS = ["reference", "refused", "silent"]

if not os.access(BIN, os.X_OK):
    sys.exit(f"no {BIN}: build first (make build)")

closed = socket.socket()
closed.bind(("127.0.0.1", 0))
closed_port = closed.getsockname()[1]
closed.close()
# Never accepted: connections complete in the kernel and then hang.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(512)
silent_port = silent.getsockname()[1]

work = tempfile.mkdtemp()


def run(scenario, index):
    root = os.path.join(work, f"{scenario}-{index}")
    install = os.path.join(root, "install")
    for sub in ("config/vantix4", "data", "cache", "install"):
        os.makedirs(os.path.join(root, sub))
    os.mkdir(os.path.join(root, "runtime"), 0o700)
    for name in ("gamelist.txt", "gamelist_fallback.txt", "menu_fallback.txt"):
        shutil.copy(os.path.join(DATA, name), install)
    port = closed_port if scenario != "silent" else silent_port
    values = {"installdir": install, "webscripts_base": f"http://127.0.0.1:{port}", "VX_USER": "bench",
              "VX_SHOWNEWS": 1, "lastupdatecheck": ""}
    if scenario == "reference":
        shutil.copy(os.path.join(DATA, "menu.txt"), install)
        values.update(VX_SHOWNEWS=0, lastupdatecheck=date.today().isoformat())

    with open(os.path.join(root, "config/vantix4/settings.json"), "w") as f:
        json.dump({"format": "vantix4-settings", "version": 1, "values": values}, f)
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"),
               XDG_CONFIG_HOME=f"{root}/config", XDG_DATA_HOME=f"{root}/data", XDG_CACHE_HOME=f"{root}/cache",
               XDG_RUNTIME_DIR=f"{root}/runtime", VANTIX4_WEBSCRIPTS_BASE="")
    base = 40000 + (os.getpid() * 7 + index * 4) % 8000
    start = time.monotonic()
    proc = subprocess.Popen([BIN, "-udpbase", str(base)], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, errors="replace")
    seen = {}
    deadline = start + 15
    for line in proc.stderr:
        now = (time.monotonic() - start) * 1000
        for label, text in MARKS:
            if label not in seen and text in line:
                seen[label] = now
        if FAILED in line and "failure" not in seen:
            seen["failure"] = now
        done = "menu on show" in seen and (scenario == "reference" or "failure" in seen)
        if done or time.monotonic() > deadline:
            break
    proc.terminate()
    proc.communicate(timeout=15)
    if "menu on show" not in seen:
        sys.exit(f"{scenario} run {index}: the menu never appeared")
    return seen


try:
    results = {s: [] for s in SCENARIOS}
    for s in SCENARIOS:
        run(s, 0)  # warm-up
    for i in range(1, ROUNDS + 1):
        for s in SCENARIOS:
            results[s].append(run(s, i))
finally:
    shutil.rmtree(work, ignore_errors=True)

load = open("/proc/loadavg").read().split()[:3]
print(f"vantix4 start, median ms from launch over {ROUNDS} rounds; load average {' '.join(load)}")
print(f"  {'scenario':10s}" + "".join(f"{label:>14s}" for label, _ in MARKS) + f"{'stage->menu':>13s}{'dl failed':>11s}")
med = {}
for s in SCENARIOS:
    row = {label: statistics.median(r[label] for r in results[s]) for label, _ in MARKS}
    stage = statistics.median(r["menu on show"] - r["second stage"] for r in results[s])
    fail = statistics.median(r.get("failure", -1) for r in results[s])
    med[s] = row
    print(f"  {s:10s}" + "".join(f"{row[label]:14.1f}" for label, _ in MARKS) + f"{stage:13.2f}" +
          (f"{fail:11.0f}" if s != "reference" else f"{'-':>11s}"))
for s in ("refused", "silent"):
    d = med[s]["menu on show"] - med["reference"]["menu on show"]
    print(f"  menu on show, {s} vs reference: {d:+.1f} ms (target: at most +50 ms)")
