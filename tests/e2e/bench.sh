#!/usr/bin/env bash
# Benchmark of the real program with the simulated controller preloaded (USB transfers modelled at 1 ms per
# report) beside a minimal toolkit program with a 200 ms timer, on one Xvfb: time from start to the window shown,
# CPU use while idle (the tool connected), peak and steady memory, and the tool's ratio to the baseline for each.
# The simulator runs inside the tool's process, so its own work is part of the tool's figures.
# Arguments as for e2e.sh, then the baseline program. RUNS and IDLE_SECONDS tune it.
set -euo pipefail
program=$1 simulator=$2 xwin=$5 baseline=$7
runs=${RUNS:-3}
idle=${IDLE_SECONDS:-10}

if [ -z "${VUCAN_BENCH_XVFB:-}" ]; then
  export VUCAN_BENCH_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kib() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# measure TITLE COMMAND...: prints "shown_ms cpu_percent peak_kib steady_kib".
measure() {
  local title=$1; shift
  local home start pid shown before after cpu peak steady
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME=$home "$@" >/dev/null 2>&1 &
  pid=$!
  if ! "$xwin" wait-shown "$title" 30000 >/dev/null; then
    echo "the window \"$title\" did not appear" >&2
    kill -9 $pid 2>/dev/null || true
    return 1
  fi
  shown=$(( ($(date +%s%N) - start) / 1000000 ))
  sleep 2
  before=$(cpu_ticks $pid)
  sleep "$idle"
  after=$(cpu_ticks $pid)
  cpu=$(awk -v d=$((after - before)) -v t="$ticks" -v s="$idle" 'BEGIN { printf "%.2f", 100 * d / t / s }')
  peak=$(status_kib $pid VmHWM)
  steady=$(status_kib $pid VmRSS)
  "$xwin" close "$title" || true
  for _ in $(seq 1 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$home"
  echo "$shown $cpu $peak $steady"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

for run in $(seq 1 "$runs"); do
  read -r b_shown b_cpu b_peak b_steady < <(measure "Toolkit Baseline" "$baseline")
  read -r t_shown t_cpu t_peak t_steady < <(measure "QOR vuCAN Configuration Tool" \
    env LD_PRELOAD="$simulator" VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program")
  echo "run $run:"
  printf '  start to window   tool %6d ms    baseline %6d ms    ratio %s\n' "$t_shown" "$b_shown" "$(ratio "$t_shown" "$b_shown")"
  printf '  idle CPU          tool %6s %%     baseline %6s %%     ratio %s\n' "$t_cpu" "$b_cpu" "$(ratio "$t_cpu" "$b_cpu")"
  printf '  peak memory       tool %6d KiB   baseline %6d KiB   ratio %s (tool above baseline: %d KiB)\n' \
    "$t_peak" "$b_peak" "$(ratio "$t_peak" "$b_peak")" $((t_peak - b_peak))
  printf '  steady memory     tool %6d KiB   baseline %6d KiB   ratio %s (tool above baseline: %d KiB)\n' \
    "$t_steady" "$b_steady" "$(ratio "$t_steady" "$b_steady")" $((t_steady - b_steady))
done
