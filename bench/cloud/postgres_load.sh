#!/usr/bin/env bash
# brevanta-cloud-load against the backend on its data folder and on PostgreSQL (one process, then two
# processes on one database, each loaded by a load program of its own), over the same seeded players.
#
#   bench/cloud/postgres_load.sh [PLAYERS] [SECONDS]      # defaults: 1000000 players, 10 s a run
#
# Uses the release build (cmake --preset release && cmake --build --preset release --target brevanta-cloud
# brevanta-cloud-load). The seeded folder is kept under build/release/bench-data and reused; the
# PostgreSQL server (durable: fsync on, as the folder's synchronous=FULL) lives in a temporary folder and
# is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
players=${1:-1000000}
seconds=${2:-10}
bin=$root/build/release/server/cloud
data=$root/build/release/bench-data/cloud-seed-$players
if [ ! -f "$data/cloud.db" ]; then
  mkdir -p "$(dirname "$data")"
  "$bin/brevanta-cloud" seed --players "$players" --data "$data"
fi
work=$(mktemp -d /tmp/brevanta-pg-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  "$root/packaging/test-postgres" stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
url=$("$root/packaging/test-postgres" start "$work/pg" --durable | sed 's/^url: //')
echo "copying $players players into PostgreSQL" >&2
time "$bin/brevanta-cloud" copy --data "$data" --database "$url" >&2

flags=(--threads 256 --log-level warn --password-iterations 1000 --requests-per-second 1000000
  --request-burst 1000000 --creations-per-second 1000000 --creation-burst 1000000
  --max-xp-per-minute 1000000000000 --max-xp-per-day 1000000000000 --max-connections-per-address 100000)
# The database's connections per process (the test server allows 300).
db_flags=(--database-connections 64)

# Starts a service on a free port, which it leaves in $port. (At --log-level warn the service does not
# say where it listens, and a logged line per request would cost the run its speed.)
port=0
start() {
  port=$((20000 + RANDOM % 20000))
  while ss -Hntl "sport = :$port" | grep -q .; do port=$((20000 + RANDOM % 20000)); done
  local log=$work/cloud-$port.log
  "$bin/brevanta-cloud" --listen "127.0.0.1:$port" "${flags[@]}" "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do
    ss -Hntl "sport = :$port" | grep -q . && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  cat "$log" >&2
  exit 1
}

stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  pids=()
}

# load NAME SAVE_SHARE PERIODS PORT...: one load program per port, the connections split between them.
load() {
  local name=$1 share=$2 periods=$3
  shift 3
  local n=$# conns=$((64 / $#)) i=0 loads=()
  for p in "$@"; do
    "$bin/brevanta-cloud-load" --server "127.0.0.1:$p" --players $((1000 / n)) --connections "$conns" \
      --seconds "$seconds" --save-share "$share" --periods "$periods" >"$work/load-$i.txt" &
    loads+=($!)
    i=$((i + 1))
  done
  wait "${loads[@]}"
  echo "== $name"
  for j in $(seq 0 $((n - 1))); do cat "$work/load-$j.txt"; done
}

runs() {
  local label=$1
  shift
  load "$label: mixed (one save in ten, all boards)" 0.1 alltime,monthly,weekly "$@"
  load "$label: listings only (all boards)" 0 alltime,monthly,weekly "$@"
  load "$label: durable saves only" 1 alltime "$@"
}

start --database "$url" "${db_flags[@]}"
runs "PostgreSQL, one process" "$port"
stop_all
start --database "$url" "${db_flags[@]}"
first=$port
start --database "$url" "${db_flags[@]}"
runs "PostgreSQL, two processes" "$first" "$port"
stop_all
start --data "$data"
runs "SQLite data folder, one process" "$port"
stop_all
