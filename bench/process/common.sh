# Shared by the whole-process benchmarks (sourced, not run): a work folder cleaned up on exit,
# a virtual X display, timetables and their stores, the reference site with the demo pilot,
# settings files, and CPU and memory readings of a process from /proc.
# The sourcing script sets root (the source tree) and bin (the build's bin folder) first.

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "${0##*/} needs $tool" >&2; exit 1; }
done

work="$(mktemp -d /tmp/orbilog-bench-XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The saved password's key lives here, not in the user's own configuration.
export XDG_CONFIG_HOME="$work/config"

# install_program DIR: a copy of orbilog in DIR (its libraries are linked in), so that DIR is
# its program folder: settings, route logs and logbook stay there, and DIR is also the working
# folder it is started in (the timetable store).
install_program() {
  mkdir -p "$1"
  cp "$bin/orbilog" "$1/orbilog"
}

# A virtual X display for the programs to show their windows on (DISPLAY is set).
# Xvfb picks a display number no other server uses (-displayfd).
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  export QT_QPA_PLATFORM=xcb
}

# make_timetable DIR FLIGHTS: DIR/timetable.csv with FLIGHTS flights, the bundled ones repeated
# under new numbers from 100000 (100000 is a copy of 1204, Prague to Vienna); 0: the bundled
# timetable itself. Then its store file DIR/flight_schedules.dat, as start-up would import it.
make_timetable() {
  local dir="$1" flights="$2"
  mkdir -p "$dir"
  if [ "$flights" -eq 0 ]; then
    cp "$root/data/schedules/orbilog_2012.csv" "$dir/timetable.csv"
  else
    awk -v n="$flights" -F'\t' '
      NR == 1 { print; next }
      NR == 2 { print; next }
      section == 0 && $0 ~ /^[ \t\r]*$/ { section = 1 }
      section == 0 { lines[count++] = $0; next }
      { rest[r++] = $0 }
      END {
        for (i = 0; i < n; i++) { line = lines[i % count]; sub(/^[^\t]*/, 100000 + i, line); print line }
        for (i = 0; i < r; i++) print rest[i]
      }' "$root/data/schedules/orbilog_2012.csv" >"$dir/timetable.csv"
  fi
  (cd "$dir" && "$bin/orbilog-schedules" import timetable.csv flight_schedules.dat >/dev/null)
}

# start_site DIR: the reference site with the demo pilot (120 hours), serving DIR/timetable.csv,
# on a free loopback port; sets site_pid and port.
start_site() {
  local dir="$1"
  "$bin/orbilog-site" --db "$dir/site.db" --add-pilot KVR0001 demo 120.0 >/dev/null
  "$bin/orbilog-site" --db "$dir/site.db" --port 0 --port-file "$dir/port" --bind 127.0.0.1 \
    --timetable "$dir/timetable.csv" --versions 0003000000000000 0003000000010002 \
    >"$dir/site.log" 2>&1 &
  site_pid=$!
  pids+=("$site_pid")
  for _ in $(seq 1 100); do [ -s "$dir/port" ] && break; sleep 0.1; done
  port="$(cat "$dir/port")"
}

# write_ini FILE FLIGHT_FILE SPEED [LINES...]: the settings file: the site on $port, the saved
# login of the demo pilot (the password in its legacy form, which the program replaces after the
# login), the recorded flight at SPEED; further lines (sections and keys) appended as given.
write_ini() {
  local file="$1" flight="$2" speed="$3"
  shift 3
  {
    printf '[Login]\nUsername=KVR0001\nPassword=5A581EF2C4BF7B67\n\n'
    printf '[Website]\nBaseURL=http://127.0.0.1:%s/\n\n' "$port"
    printf '[Simulator]\nSource=recorded\nRecordedFlight=%s\nSpeed=%s\n' "$flight" "$speed"
    for line in "$@"; do printf '%s\n' "$line"; done
  } >"$file"
}

ticks="$(getconf CLK_TCK)"
# CPU seconds (user + system) a process has used so far.
cpu_seconds() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$1/stat"; }
# A value of /proc/PID/status in kB (VmHWM, VmRSS, ...) or the thread count (Threads).
status_value() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
now() { date +%s.%N; }

# measure NAME PID SECONDS: CPU per second of PID over SECONDS from now, then its peak memory,
# memory now and thread count, as "NAME_cpu_per_second=..." lines.
measure() {
  local name="$1" pid="$2" seconds="$3" c0 t0 c1 t1
  c0="$(cpu_seconds "$pid")"; t0="$(now)"
  sleep "$seconds"
  c1="$(cpu_seconds "$pid")"; t1="$(now)"
  awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v n="$name" \
    'BEGIN { printf "%s_cpu_per_second=%.5f\n%s_window_s=%.1f\n", n, (b - a) / (e - s), n, e - s }'
  echo "${name}_peak_kb=$(status_value "$pid" VmHWM)"
  echo "${name}_rss_kb=$(status_value "$pid" VmRSS)"
  echo "${name}_threads=$(status_value "$pid" Threads)"
}

# The minimal Qt program on the display, measured like the others: "minimal_qt_..." lines.
measure_minimal_qt() {
  local settle="$1" seconds="$2" minimal
  "$bin/orbilog-minimal-qt" 34 >"$work/minimal.log" 2>&1 &
  minimal=$!
  pids+=("$minimal")
  xdotool search --sync --onlyvisible --name '^minimal-qt$' >/dev/null
  sleep "$settle"
  measure minimal_qt "$minimal" "$seconds"
  kill "$minimal"; wait "$minimal" 2>/dev/null || true
}
