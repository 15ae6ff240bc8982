#!/usr/bin/env bash
# Benchmark of the real program with the simulated controller preloaded (USB transfers modelled at 1 ms per
# report): time from start to the main window shown, CPU use while connected and idle (the 200 ms poll), peak
# memory. The simulator runs inside the process, so its own work is part of the CPU figure.
# Arguments as for e2e.sh (the last two: xwin and a scratch folder). RUNS and IDLE_SECONDS tune it.
set -euo pipefail
program=$1 simulator=$2 xwin=$5
runs=${RUNS:-3}
idle=${IDLE_SECONDS:-10}

if [ -z "${VUCAN_BENCH_XVFB:-}" ]; then
  export VUCAN_BENCH_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

title="QOR vuCAN Configuration Tool"
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for run in $(seq 1 "$runs"); do
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME=$home LD_PRELOAD=$simulator VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program" >/dev/null 2>&1 &
  pid=$!
  "$xwin" wait-shown "$title" 30000 >/dev/null || { echo "run $run: the main window did not appear"; kill -9 $pid; exit 1; }
  shown=$(( ($(date +%s%N) - start) / 1000000 ))
  sleep 2
  before=$(cpu_ticks $pid)
  sleep "$idle"
  after=$(cpu_ticks $pid)
  cpu=$(awk -v d=$((after - before)) -v t="$ticks" -v s="$idle" 'BEGIN { printf "%.1f", 100 * d / t / s }')
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  "$xwin" close "$title" || true
  for _ in $(seq 1 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$home"
  echo "run $run: main window shown after ${shown} ms; CPU while connected and idle ${cpu}% of one core over ${idle} s; peak memory $((peak / 1024)) MiB"
done
