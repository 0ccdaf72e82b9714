#!/usr/bin/env bash
# Starts the reference site for the demo: seeds DB_FILE first when it does not exist yet, then
# serves on 127.0.0.1:8012 with the bundled timetable and versions that accept ORBILOG 3.0.1.2
# (minimum 0003000000000000, latest 0003000000010002, so no update notice).
# Usage: data/site/serve.sh ORBILOG_SITE_PROGRAM DB_FILE [more orbilog-site options]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 ORBILOG_SITE_PROGRAM DB_FILE [options]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="$1"
db="$2"
shift 2
if [ ! -e "$db" ]; then
  "$here/seed.sh" "$program" "$db"
fi
exec "$program" --db "$db" --port 8012 --timetable "$root/data/schedules/orbilog_2012.csv" \
  --versions 0003000000000000 0003000000010002 "$@"
