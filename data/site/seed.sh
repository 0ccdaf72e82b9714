#!/usr/bin/env bash
# Seeds a reference-site database with the demo pilot: KVR0001, password "demo", 120.0 hours.
# Usage: data/site/seed.sh ORBILOG_SITE_PROGRAM DB_FILE
# The timetable and the accepted versions are serving options (see serve.sh), not stored.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 ORBILOG_SITE_PROGRAM DB_FILE" >&2
  exit 2
fi
"$1" --db "$2" --add-pilot KVR0001 demo 120.0
