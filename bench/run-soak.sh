#!/usr/bin/env bash
# The soak: the real program ticks for a long time with the pointer moving
# over a gradient, and must leave nothing behind: its memory, its open
# files and what it holds in the X server stay flat after a warm-up.
#
# Usage: bench/run-soak.sh BUILD_DIR        (make soak)
# Knobs: SOAK_SECONDS (600; e.g. 60 for a quick check), SOAK_INTERVAL (5 s
#        between samples), SOAK_WARMUP (60 s, at most two thirds of the run;
#        keep it above 30 s: the toolkit ends the pool threads it started
#        for start-up after 30 s idle, which closes two descriptors),
#        SOAK_MIN_TICKS (100 per second of SOAK_SECONDS: the run goes on,
#        up to half as long again, until that many ticks were made),
#        SOAK_RSS_TOLERANCE_KB (1024).
#
# Desktop as in run-tick-bench.sh (Xvfb 1920x1080x24, openbox, gradient
# root, 60 XTEST moves a second). Ticks are the program's GetImage requests,
# recorded through RECORD by request_counter. Each sample reads VmRSS and
# RssAnon (/proc/PID/status), the open descriptors (/proc/PID/fd) and the
# program's X resources per type with its pixmap bytes (xres_probe, the
# X-Resource extension).
# Verdicts, against the first sample after the warm-up: RSS growth to the
# last sample below the tolerance; descriptors and X resources exactly
# constant in every later sample; the program alive; enough ticks.
# Prints a table and verdicts and exits 0 unless the harness itself fails.
set -euo pipefail

BUILD="${1:-build}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=bench/lib/desktop.sh
source "$HERE/lib/desktop.sh"

SECONDS_WANTED="${SOAK_SECONDS:-600}"
INTERVAL="${SOAK_INTERVAL:-5}"
WARMUP="${SOAK_WARMUP:-60}"
[ "$WARMUP" -le $((SECONDS_WANTED * 2 / 3)) ] || WARMUP=$((SECONDS_WANTED * 2 / 3))
MIN_TICKS="${SOAK_MIN_TICKS:-$((SECONDS_WANTED * 100))}"
MAX_SECONDS=$((SECONDS_WANTED * 3 / 2))
RSS_TOL_KB="${SOAK_RSS_TOLERANCE_KB:-1024}"
BOX=(40 40 1680 840)

bench_prepare "$BUILD" soak pointer_driver root_gradient map_watch request_counter xres_probe

desk_start "$WORK" 1920 1080
"$TOOLS/root_gradient" >/dev/null || desk_die "could not paint the root"
"$TOOLS/pointer_driver" park 960 540

echo "Soak: at least ${SECONDS_WANTED} s and ${MIN_TICKS} ticks, a sample every ${INTERVAL} s, warm-up ${WARMUP} s, display $DISPLAY"
echo "machine: $(nproc) CPUs, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"

"$TOOLS/map_watch" -- "$WORK/app/glimmet" >"$WORK/map" 2>"$WORK/map.err" &
WATCH=$!
DESK_PIDS+=("$WATCH")
line="$(wait_for_line "$WORK/map" '^pid ' 0 25)" || desk_die "the program did not start: $(cat "$WORK/map.err")"
APP="$(awk '{print $2}' <<<"$line")"
[ "$(awk '{print $4}' <<<"$line")" != "-1" ] || desk_die "the program showed no window"
DESK_PIDS+=("$APP")

"$TOOLS/request_counter" --pid "$APP" >"$WORK/counter" 2>"$WORK/counter.err" &
COUNTER=$!
DESK_PIDS+=("$COUNTER")
wait_for_line "$WORK/counter" '^ready' 0 15 >/dev/null || desk_die "request_counter failed: $(cat "$WORK/counter.err")"

"$TOOLS/pointer_driver" move --rate 60 --box "${BOX[@]}" >"$WORK/driver" 2>&1 &
DRIVER=$!
DESK_PIDS+=("$DRIVER")

ticks_now() {
  local before
  before="$(count_lines "$WORK/counter" '^counts')"
  kill -USR1 "$COUNTER"
  wait_for_line "$WORK/counter" '^counts' "$before" 5 | tr ' ' '\n' | awk -F= '$1 == "73" {print $2}'
}

SAMPLES="$WORK/samples"  # t ticks rss anon fds xres_total pixmap_bytes cpu_pct
XRES="$WORK/xres"        # t full xres line
: >"$SAMPLES"
: >"$XRES"
printf "%7s %9s %8s %9s %9s %5s %6s %12s %6s %9s\n" \
  "time_s" "ticks" "ticks/s" "rss_kB" "anon_kB" "fds" "x_res" "x_pixmap_B" "cpu_%" "xvfb_kB"
start_ns="$(now_ns)"
prev_ns="$start_ns"
prev_ticks=0
prev_cpu="$(proc_cpu_ns "$APP")"
alive=1
while :; do
  sleep "$INTERVAL"
  if ! kill -0 "$APP" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$APP/stat" 2>/dev/null)" = Z ]; then
    alive=0
    echo "the program has ended"
    break
  fi
  t_ns="$(now_ns)"
  ticks="$(ticks_now)"
  rss="$(proc_kb "$APP" VmRSS)"
  anon="$(proc_kb "$APP" RssAnon)"
  fds="$(proc_fds "$APP")"
  xres="$("$TOOLS/xres_probe" --pid "$APP")" || xres="clients=0 total=-1 pixmap_bytes=-1"
  cpu="$(proc_cpu_ns "$APP")"
  xtotal="$(tr ' ' '\n' <<<"$xres" | awk -F= '$1 == "total" {print $2}')"
  xpix="$(tr ' ' '\n' <<<"$xres" | awk -F= '$1 == "pixmap_bytes" {print $2}')"
  t=$(((t_ns - start_ns) / 1000000000))
  rate="$(awk -v a="$ticks" -v b="$prev_ticks" -v d="$((t_ns - prev_ns))" 'BEGIN {printf "%.1f", (a - b) / (d / 1e9)}')"
  pct="$(awk -v a="$cpu" -v b="$prev_cpu" -v d="$((t_ns - prev_ns))" 'BEGIN {printf "%.1f", 100 * (a - b) / d}')"
  printf "%7d %9d %8s %9d %9d %5d %6d %12d %6s %9d\n" "$t" "$ticks" "$rate" "$rss" "$anon" "$fds" "$xtotal" "$xpix" \
    "$pct" "$(proc_kb "$XVFB_PID" VmRSS)"
  echo "$t $ticks $rss $anon $fds $xtotal $xpix $pct" >>"$SAMPLES"
  echo "$t $xres" >>"$XRES"
  prev_ns="$t_ns"
  prev_ticks="$ticks"
  prev_cpu="$cpu"
  if [ "$t" -ge "$SECONDS_WANTED" ] && [ "$ticks" -ge "$MIN_TICKS" ]; then break; fi
  if [ "$t" -ge "$MAX_SECONDS" ]; then break; fi
done
desk_end "$DRIVER"

# ---- verdicts -------------------------------------------------------------------
echo
base_line="$(awk -v w="$WARMUP" '$1 >= w {print; exit}' "$SAMPLES")"
last_line="$(tail -n1 "$SAMPLES")"
[ -n "$base_line" ] || desk_die "no sample after the warm-up"
read -r b_t _ b_rss b_anon b_fds _ _ _ <<<"$base_line"
read -r l_t l_ticks l_rss l_anon _ _ _ _ <<<"$last_line"
max_rss="$(awk -v w="$WARMUP" '$1 >= w && $3 > m {m = $3} END {print m + 0}' "$SAMPLES")"
# Least-squares slope of RSS after the warm-up, kB per minute.
slope="$(awk -v w="$WARMUP" '$1 >= w {n++; sx += $1; sy += $3; sxx += $1 * $1; sxy += $1 * $3}
  END {d = n * sxx - sx * sx; printf "%.1f", (n > 1 && d != 0) ? 60 * (n * sxy - sx * sy) / d : 0}' "$SAMPLES")"
b_xres="$(awk -v w="$WARMUP" '$1 >= w {$1 = ""; print; exit}' "$XRES")"
fd_changes="$(awk -v w="$WARMUP" -v b="$b_fds" '$1 >= w && $5 != b {n++} END {print n + 0}' "$SAMPLES")"
x_changes="$(awk -v w="$WARMUP" -v b="$b_xres" '$1 >= w {t = $1; $1 = ""; if ($0 != b) {n++; if (!first) first = t ": " $0}}
  END {print n + 0; if (first) print first}' "$XRES")"
x_changed_n="$(head -n1 <<<"$x_changes")"
fd_values="$(awk -v w="$WARMUP" '$1 >= w {print $5}' "$SAMPLES" | sort -n | uniq | tr '\n' ' ')"
post=$(awk -v w="$WARMUP" '$1 >= w {n++} END {print n + 0}' "$SAMPLES")

echo "after the warm-up (from ${b_t} s to ${l_t} s, ${post} samples; ${l_ticks} ticks in all):"
echo "  RSS        ${b_rss} kB -> ${l_rss} kB: growth $((l_rss - b_rss)) kB, highest $((max_rss - b_rss)) kB over, trend ${slope} kB/min"
echo "  RssAnon    ${b_anon} kB -> ${l_anon} kB: growth $((l_anon - b_anon)) kB"
echo "  open fds   ${fd_values}(${fd_changes} samples differ from ${b_fds})"
echo "  X resources at ${b_t} s:${b_xres}"
echo "  X resources: ${x_changed_n} samples differ"
[ "$x_changed_n" = 0 ] || echo "    first difference at $(sed -n 2p <<<"$x_changes")"

echo
echo "== Verdicts =="
fails=0
check() {  # check OK TEXT
  if [ "$1" = 1 ]; then printf "  PASS  %s\n" "$2"; else printf "  FAIL  %s\n" "$2"; fails=$((fails + 1)); fi
}
check "$alive" "the program ran to the end"
check "$([ "$l_ticks" -ge "$MIN_TICKS" ] && echo 1 || echo 0)" "${l_ticks} ticks (at least ${MIN_TICKS})"
check "$([ $((l_rss - b_rss)) -lt "$RSS_TOL_KB" ] && echo 1 || echo 0)" \
  "RSS growth after the warm-up $((l_rss - b_rss)) kB (less than ${RSS_TOL_KB} kB)"
check "$([ "$fd_changes" = 0 ] && echo 1 || echo 0)" "open file descriptors constant (${b_fds})"
check "$([ "$x_changed_n" = 0 ] && echo 1 || echo 0)" "X resources and pixmap bytes constant"
if [ "$fails" = 0 ]; then echo "  soak: PASS"; else echo "  soak: FAIL ($fails)"; fi
