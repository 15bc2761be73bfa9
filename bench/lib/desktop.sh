# Sourced by the bench scripts: a throw-away X desktop of their own (Xvfb +
# openbox + a gradient on the root) and readings of a process from /proc.
# Every process started here is ended by its own pid in desk_stop.

DESK_PIDS=()

desk_die() {
  echo "bench: $*" >&2
  exit 1
}

# bench_prepare BUILD NAME TOOL...: checks the build has the program and the
# tools, then sets TOOLS (absolute) and WORK (a fresh folder, removed with
# the desktop at exit) and copies the program to $WORK/app/glimmet, where its
# glimmet.ini stays apart from the build's.
bench_prepare() {
  local build="$1" name="$2" t
  shift 2
  TOOLS="$build/bench"
  for t in "$@"; do
    [ -x "$TOOLS/$t" ] || desk_die "$TOOLS/$t is missing: build with the dev preset (GLIMMET_BENCH=ON)"
  done
  [ -x "$build/glimmet" ] || desk_die "$build/glimmet is missing"
  TOOLS="$(cd "$TOOLS" && pwd)"
  WORK="$(mktemp -d "/tmp/glimmet-$name.XXXXXX")"
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$WORK/app"
  cp "$build/glimmet" "$WORK/app/glimmet"
}

bench_cleanup() {
  desk_stop
  rm -rf "$WORK"
}

# desk_start WORKDIR WIDTH HEIGHT: sets DISPLAY, XVFB_PID, OPENBOX_PID.
desk_start() {
  local dir="$1" w="$2" h="$3"
  : >"$dir/displayfd"
  # -displayfd: the server picks a free display and writes its number.
  Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset -ac 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  DESK_PIDS+=("$XVFB_PID")
  local i
  for i in $(seq 100); do
    [ -s "$dir/displayfd" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || desk_die "Xvfb did not start: $(cat "$dir/xvfb.log")"
    sleep 0.05
  done
  [ -s "$dir/displayfd" ] || desk_die "Xvfb gave no display number"
  export DISPLAY=":$(head -n1 "$dir/displayfd" | tr -d '[:space:]')"
  unset XAUTHORITY WAYLAND_DISPLAY

  cat >"$dir/rc.xml" <<'XML'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
  openbox --sm-disable --config-file "$dir/rc.xml" >"$dir/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  DESK_PIDS+=("$OPENBOX_PID")
  for i in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'WINDOW' && return 0
    sleep 0.05
  done
  desk_die "openbox did not start"
}

# desk_set_dpi WORKDIR DPI: the desktop's scale, as desktops set it for
# high-density screens: Xft.dpi in the root's resources (RESOURCE_MANAGER),
# read by programs as they start. 144 is 150 %, 192 is 200 %.
desk_set_dpi() {
  printf 'Xft.dpi:\t%s\n' "$2" >"$1/xresources"
  xrdb -nocpp -merge "$1/xresources" || desk_die "xrdb could not set Xft.dpi"
}

# Ends one process by pid, waits (bounded) for it to go and forgets it, so
# that desk_stop never signals a pid the system has since given to another.
desk_end() {
  local pid="$1" i
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    for i in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      # A zombie has ended; its parent (a bench helper or this shell) reaps it.
      [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = "Z" ] && break
      sleep 0.1
    done
    [ "$i" -lt 50 ] || kill -KILL "$pid" 2>/dev/null
  fi
  local kept=() p
  for p in "${DESK_PIDS[@]}"; do
    [ "$p" = "$pid" ] || kept+=("$p")
  done
  DESK_PIDS=("${kept[@]}")
}

desk_stop() {
  while [ ${#DESK_PIDS[@]} -gt 0 ]; do
    desk_end "${DESK_PIDS[${#DESK_PIDS[@]} - 1]}"
  done
  wait 2>/dev/null
}

# CPU time of a process in ns: the sum over its threads of the scheduler's
# run time (/proc/PID/task/*/schedstat, ns resolution; utime+stime in
# /proc/PID/stat counts in 10 ms clock ticks, too coarse for 10 s at a few
# per cent of a core). Threads that ended are not counted; the programs
# measured keep theirs.
proc_cpu_ns() {
  # %.0f: mawk's %d stops at 2^31 (2.1 s).
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'
}

# proc_tasks PID: one line per thread, "TID SWITCHES RUN_NS": its context
# switches (voluntary and not: a thread that sleeps and wakes makes one,
# /proc/PID/task/TID/status) and its run time (schedstat).
proc_tasks() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" '/ctxt_switches/ {s += $2} END {printf "%s %.0f ", tid, s}' "$t/status" 2>/dev/null &&
      awk '{printf "%.0f\n", $1}' "$t/schedstat" 2>/dev/null
  done
}

# tasks_delta BEFORE AFTER (outputs of proc_tasks): "SWITCHES RUN_NS" made
# in between. A thread that ended in between takes its counts with it
# (the toolkit's pooled threads end after a while idle): only threads
# seen at the end count, new ones from zero.
tasks_delta() {
  awk 'NR == FNR {s[$1] = $2; c[$1] = $3; next}
       NF == 3 {ds += $2 - s[$1]; dc += $3 - c[$1]}
       END {printf "%.0f %.0f\n", ds, dc}' "$1" "$2"
}

# utime+stime in clock ticks, for a cross-check.
proc_cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null
}

# proc_kb PID FIELD: a "kB" field of /proc/PID/status (VmHWM, VmRSS, RssAnon).
proc_kb() {
  awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status" 2>/dev/null
}

proc_fds() {
  find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l
}

now_ns() {
  date +%s%N
}

# wait_for_line FILE PATTERN BEFORE [TIMEOUT_S]: waits until FILE has more
# than BEFORE lines matching PATTERN and prints the last of them.
wait_for_line() {
  local file="$1" pattern="$2" before="$3" timeout="${4:-5}" i n
  for i in $(seq $((timeout * 50))); do
    n=$(grep -c -- "$pattern" "$file" 2>/dev/null || true)
    if [ "${n:-0}" -gt "$before" ]; then
      grep -- "$pattern" "$file" | tail -n1
      return 0
    fi
    sleep 0.02
  done
  return 1
}

# count_lines FILE PATTERN
count_lines() {
  grep -c -- "$2" "$1" 2>/dev/null || true
}
