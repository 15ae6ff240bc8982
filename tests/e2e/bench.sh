#!/usr/bin/env bash
# Benchmark of the real program with the simulated controller preloaded (USB transfers modelled at 1 ms per
# report) beside a minimal toolkit program with a 200 ms timer, on one Xvfb: time from start to the window shown,
# CPU use while idle (the tool connected), peak and steady memory, and the tool's ratio to the baseline for each,
# memory also as the difference in MiB; the medians of the runs close the report.
# The simulator runs inside the tool's process, so its own work is part of the tool's figures.
# One X client (xprop, from x11-utils) stays connected for the whole run, and an unmeasured start of the baseline
# comes first: the server's own start-up work for its first toolkit program (its GL probing) is paid there, not by
# whichever measured program would otherwise be first on a freshly reset server.
# Arguments as for e2e.sh, then the baseline program. RUNS and IDLE_SECONDS tune it.
set -euo pipefail
program=$1 simulator=$2 xwin=$5 baseline=$7
runs=${RUNS:-5}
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
mib() { awk -v k="$1" 'BEGIN { printf "%+.1f", k / 1024 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if ! command -v xprop >/dev/null; then
  echo "bench.sh needs xprop (x11-utils) to keep the display's first client connected" >&2
  exit 1
fi
xprop -root -spy >/dev/null 2>&1 &
holder=$!
trap 'kill $holder 2>/dev/null || true' EXIT
measure "Toolkit Baseline" "$baseline" >/dev/null

summary=$(mktemp)
for run in $(seq 1 "$runs"); do
  read -r b_shown b_cpu b_peak b_steady < <(measure "Toolkit Baseline" "$baseline")
  read -r t_shown t_cpu t_peak t_steady < <(measure "QOR vuCAN Configuration Tool" \
    env LD_PRELOAD="$simulator" VUCAN_SIM_REPORT_INTERVAL_US=1000 "$program")
  echo "run $run:"
  printf '  start to window   tool %6d ms    baseline %6d ms    ratio %s\n' "$t_shown" "$b_shown" "$(ratio "$t_shown" "$b_shown")"
  printf '  idle CPU          tool %6s %%     baseline %6s %%     ratio %s\n' "$t_cpu" "$b_cpu" "$(ratio "$t_cpu" "$b_cpu")"
  printf '  peak memory       tool %6d KiB   baseline %6d KiB   ratio %s, tool above baseline %s MiB\n' \
    "$t_peak" "$b_peak" "$(ratio "$t_peak" "$b_peak")" "$(mib $((t_peak - b_peak)))"
  printf '  steady memory     tool %6d KiB   baseline %6d KiB   ratio %s, tool above baseline %s MiB\n' \
    "$t_steady" "$b_steady" "$(ratio "$t_steady" "$b_steady")" "$(mib $((t_steady - b_steady)))"
  echo "$(ratio "$t_shown" "$b_shown") $t_cpu $b_cpu $(mib $((t_peak - b_peak))) $(mib $((t_steady - b_steady)))" >>"$summary"
done
echo "median of $runs runs:"
echo "  start to window ratio $(cut -d' ' -f1 "$summary" | median)"
echo "  idle CPU            tool $(cut -d' ' -f2 "$summary" | median) %, baseline $(cut -d' ' -f3 "$summary" | median) %"
echo "  peak memory         tool above baseline $(cut -d' ' -f4 "$summary" | median) MiB"
echo "  steady memory       tool above baseline $(cut -d' ' -f5 "$summary" | median) MiB"
rm -f "$summary"
