#!/usr/bin/env bash
# The leaderboard service under load, on SQLite and on PostgreSQL (one server process, and three
# behind haproxy), with 1, 8 and 64 clients: requests a second and p50/p99 of writes (add_score,
# each raising a stored best) and ranked reads (get_scores_with_ranking). Beside SQLite's writes,
# the disk's floor: single-row transactions a second at synchronous=FULL on the same disk,
# measured before and after them. Then the ranked read's time as the scores table grows from 1 k
# to 1 M rows on both databases. Everything runs in a temporary folder (its own
# PostgreSQL cluster on a Unix socket, its own haproxy) that is removed at the end; it stops by
# itself after a few minutes. Not part of CI.
#   bench/leaderboard/run.sh [BUILD_DIR]     (default build/release; needs strokewise-leaderboard
#                                            and leaderboard_load built there)
# SECONDS_EACH=N changes the length of each measurement (default 4); PARTS="writes growth" picks
# parts (default all: writes reads growth). HANDLER_THREADS="8 32" sets the service's handler
# threads for the write runs (default 8, the service's default); WRITE_CLIENTS the clients of
# each write run (default "1 8 64"); ROUNDS=N repeats the write part N times (default 1), each
# round through every build in turn, since the shared machine's noise is large;
# WRITE_DATABASES="PostgreSQL" leaves SQLite's write rows out (default "SQLite PostgreSQL").
# BASELINE_SERVER=PATH runs another build of the service (an older commit's, say) beside this
# one in every write and growth measurement, labelled "baseline". Each write run is preceded by a
# measurement of the disk's floor, printed beside it with the run's multiple of it.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
server=$build/tools/leaderboard-server/strokewise-leaderboard
load=$build/bench/leaderboard/leaderboard_load
floor=$build/bench/leaderboard/leaderboard_sqlite_floor
seconds=${SECONDS_EACH:-4}
parts=${PARTS:-writes reads growth}
handler_threads=${HANDLER_THREADS:-8}
write_clients=${WRITE_CLIENTS:-1 8 64}
write_databases=${WRITE_DATABASES:-SQLite PostgreSQL}
rounds=${ROUNDS:-1}
builds=("$server")
names=(this)
if [ -n "${BASELINE_SERVER:-}" ]; then
  builds+=("$BASELINE_SERVER")
  names+=(baseline)
fi
for program in "${builds[@]}" "$load" "$floor"; do
  [ -x "$program" ] || { echo "missing $program: build it first" >&2; exit 2; }
done
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
command -v haproxy >/dev/null || { echo "haproxy is not installed" >&2; exit 2; }

work=$(mktemp -d /tmp/strokewise-lb-bench-XXXXXX)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  # initdb refuses root: the cluster belongs to Debian's postgres user.
  chown postgres: "$work"
  as_pg=(runuser -u postgres --)
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -f "$work/pg/postmaster.pid" ]; then
    (cd "$work" && "${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null) || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && "${as_pg[@]}" "$pgbin/initdb" -D "$work/pg" -U postgres --auth=trust -E UTF8 \
  --locale=C >"$work/initdb.log" 2>&1)
(cd "$work" && "${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
  -o "-k $work -c listen_addresses= -c max_connections=200" start >/dev/null)
psql_run() { "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$work" -U postgres -d "$1" -c "$2"; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts one service process on a database; sets `port` to its port. (Not run in a $(...)
# subshell, so that the process lands in `pids` and is stopped.)
start_server() {  # start_server DATABASE [MORE OPTIONS]; runs $server
  local db=$1 log=$work/server-$RANDOM.log
  shift
  # The load comes from one address, and from haproxy's: no rate or per-address limits.
  "$server" --port 0 --db "$db" --address-rate 0 --player-rate 0 --connections-per-address 0 \
    "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if grep -q "listening on" "$log"; then
      port=$(sed -n 's/.*listening on http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$log" | head -1)
      return
    fi
    sleep 0.05
  done
  echo "the service did not start: $(cat "$log")" >&2
  exit 1
}
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

# haproxy in front of the given ports; sets `port` to its port.
start_haproxy() {
  port=$(free_port)
  {
    echo "global"
    echo "  maxconn 4096"
    # Two threads carry this load with half the processor of one thread per core (haproxy's
    # default), which spends it waking threads; a proxy beside its services gets a few cores.
    echo "  nbthread 2"
    echo "defaults"
    echo "  mode http"
    echo "  option http-keep-alive"
    echo "  timeout connect 2s"
    echo "  timeout client 30s"
    echo "  timeout server 30s"
    echo "frontend leaderboard"
    echo "  bind 127.0.0.1:$port"
    echo "  default_backend services"
    echo "backend services"
    echo "  balance roundrobin"
    local i=0
    for server_port in "$@"; do
      i=$((i + 1))
      echo "  server s$i 127.0.0.1:$server_port"
    done
  } >"$work/haproxy.cfg"
  haproxy -f "$work/haproxy.cfg" -db >"$work/haproxy.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; then
      return
    fi
    sleep 0.05
  done
  echo "haproxy did not start: $(cat "$work/haproxy.log")" >&2
  exit 1
}

results=$work/results.txt
: >"$results"
floor_tps=0
measure() {  # measure LABEL PORT OP CLIENTS...
  local label=$1 port=$2 op=$3 clients line
  shift 3
  for clients in "$@"; do
    line=$(timeout 120 "$load" --port "$port" --clients "$clients" --seconds "$seconds" \
      --op "$op" --name "m$RANDOM$RANDOM-$op$clients")
    echo "$label floor=$floor_tps $line" | tee -a "$results"
  done
}
# The disk's floor for SQLite writes, just now; sets `floor_tps`.
measure_floor() {
  local line
  line=$("$floor" "$work/floor.sqlite3" "$seconds")
  floor_tps=${line#floor_tps=}
  rm -f "$work/floor.sqlite3"*
}

if [[ " $parts " == *" writes "* ]]; then
  echo "== writes, every one raising a stored best ($seconds s each, the disk's floor before each)"
  for round in $(seq "$rounds"); do
    for threads in $handler_threads; do
      for clients in $write_clients; do
        [[ " $write_databases " == *" SQLite "* ]] || continue
        for b in "${!builds[@]}"; do
          server=${builds[$b]}
          start_server "$work/bench-$round-$threads-$clients-$b.sqlite3" --handler-threads "$threads"
          measure_floor
          measure "SQLite,1-server,$threads-handlers,${names[$b]}" "$port" write "$clients"
          stop_servers
        done
      done
      for clients in $write_clients; do
        [[ " $write_databases " == *" PostgreSQL "* ]] || continue
        for b in "${!builds[@]}"; do
          server=${builds[$b]}
          db=one_${round}_${threads}_${clients}_$b
          psql_run postgres "CREATE DATABASE $db" >/dev/null
          start_server "postgresql://postgres@/$db?host=$work" --handler-threads "$threads"
          measure_floor
          measure "PostgreSQL,1-server,$threads-handlers,${names[$b]}" "$port" write "$clients"
          stop_servers

          db=three_${round}_${threads}_${clients}_$b
          psql_run postgres "CREATE DATABASE $db" >/dev/null
          ports=()
          for _ in 1 2 3; do
            start_server "postgresql://postgres@/$db?host=$work" --handler-threads "$threads"
            ports+=("$port")
          done
          start_haproxy "${ports[@]}"
          measure_floor
          measure "PostgreSQL,3-servers+haproxy,$threads-handlers,${names[$b]}" "$port" write \
            "$clients"
          stop_servers
        done
      done
    done
  done
  server=${builds[0]}
fi

if [[ " $parts " == *" reads "* ]]; then
  echo "== ranked reads ($seconds s each)"
  floor_tps=0
  start_server "$work/reads.sqlite3"
  measure "SQLite,1-server" "$port" rank 1 8 64
  stop_servers
  psql_run postgres "CREATE DATABASE reads_one" >/dev/null
  start_server "postgresql://postgres@/reads_one?host=$work"
  measure "PostgreSQL,1-server" "$port" rank 1 8 64
  stop_servers
fi

# Growth: other players' rows are loaded straight into the tables, with the per-score and
# per-level counts the ranks read made again from them; the measured player registers and sends
# its scores through the service (all 260 levels, so each ranked read answers 260 ranks).
growth=$work/growth.txt
: >"$growth"
if [[ " $parts " == *" growth "* ]]; then
echo "== ranked read as the scores table grows"
sqlite_bulk() {  # sqlite_bulk FILE FROM TO: players bulk-FROM..bulk-TO with a score on every level
  python3 - "$1" "$2" "$3" <<'EOF'
import random, sqlite3, sys
path, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
db = sqlite3.connect(path, timeout=30)
random.seed(first)
with db:
    for n in range(first, last + 1):
        pid = db.execute("INSERT INTO players (facebook_id, name, created) VALUES (?, ?, ?)",
                         ("bulk-%d" % n, "Bulk %d" % n, "2026-01-01 00:00:00")).lastrowid
        db.executemany("INSERT INTO scores VALUES (?, 'strokewise', ?, ?, 1, '2026-01-01 00:00:00')",
                       ((pid, level, random.randint(0, 120)) for level in range(260)))
    db.execute("DELETE FROM score_counts")
    db.execute("INSERT INTO score_counts SELECT game_id, level, score, COUNT(*) FROM scores "
               "GROUP BY game_id, level, score")
    if db.execute("SELECT 1 FROM sqlite_master WHERE name = 'level_counts'").fetchone():
        db.execute("DELETE FROM level_counts")
        db.execute("INSERT INTO level_counts SELECT game_id, level, COUNT(*) FROM scores "
                   "GROUP BY game_id, level")
db.close()
EOF
}
postgres_bulk() {  # postgres_bulk DATABASE FROM TO
  psql_run "$1" "
    INSERT INTO players (facebook_id, name, created)
      SELECT 'bulk-' || n, 'Bulk ' || n, '2026-01-01 00:00:00' FROM generate_series($2, $3) n;
    INSERT INTO scores SELECT p.id, 'strokewise', l, floor(random() * 121)::int, 1,
        '2026-01-01 00:00:00'
      FROM players p CROSS JOIN generate_series(0, 259) l
      WHERE p.facebook_id LIKE 'bulk-%' AND substr(p.facebook_id, 6)::int BETWEEN $2 AND $3;
    TRUNCATE score_counts;
    INSERT INTO score_counts SELECT game_id, level, score, COUNT(*) FROM scores
      GROUP BY game_id, level, score;
    DO \$\$ BEGIN
      IF to_regclass('level_counts') IS NOT NULL THEN
        TRUNCATE level_counts;
        INSERT INTO level_counts SELECT game_id, level, COUNT(*) FROM scores
          GROUP BY game_id, level;
      END IF;
      -- Rank rows kept by the writers (not by a trigger) are made again from the counts.
      IF to_regclass('level_ranks') IS NOT NULL
         AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'level_ranks_follow') THEN
        DELETE FROM level_ranks;
        INSERT INTO level_ranks (game_id, level, players, better)
          SELECT l.game_id, l.level, l.players,
            ARRAY(SELECT COALESCE((SELECT SUM(c.players) FROM score_counts c
                                   WHERE c.game_id = l.game_id AND c.level = l.level
                                   AND c.score > k), 0)
                  FROM generate_series(0, 120) k ORDER BY k)
          FROM (SELECT game_id, level, SUM(players) AS players FROM score_counts
                GROUP BY game_id, level) l;
      END IF;
    END \$\$;" >/dev/null
  psql_run "$1" "VACUUM ANALYZE" >/dev/null
}
for b in "${!builds[@]}"; do
  server=${builds[$b]}
  psql_run postgres "CREATE DATABASE growth_$b" >/dev/null
  for backend in SQLite PostgreSQL; do
    if [ "$backend" = SQLite ]; then db=$work/growth-$b.sqlite3; else db="postgresql://postgres@/growth_$b?host=$work"; fi
    loaded=0
    for players in 4 39 385 3847; do  # about 1 k, 10 k, 100 k and 1 M score rows
      start_server "$db"  # makes the schema on the first round
      if [ "$backend" = SQLite ]; then
        sqlite_bulk "$db" $((loaded + 1)) "$players"
      else
        postgres_bulk "growth_$b" $((loaded + 1)) "$players"
      fi
      loaded=$players
      line=$(timeout 120 "$load" --port "$port" --clients 1 --seconds "$seconds" --op rank \
        --seed-levels 260 --name "growth-$backend-$players")
      echo "$backend,${names[$b]} rows=$((players * 260 + 260)) $line" | tee -a "$growth"
      stop_servers
    done
  done
done
server=${builds[0]}
fi

echo
echo "| database, servers, handler threads, build | op | clients | requests/s | p50 ms | p99 ms | failed | kept | disk floor/s | x floor |"
echo "|---|---|---|---|---|---|---|---|---|---|"
awk '{
  for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
  label = $1; gsub(",", " ", label)
  ratio = (v["op"] == "write" && v["floor"] > 0) ? sprintf("%.2f", v["rps"] / v["floor"]) : "-"
  printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", label, v["op"], v["clients"],
         v["rps"], v["p50_ms"], v["p99_ms"], v["failed"], v["kept"], v["floor"], ratio
}' "$results"
echo
echo "| database, build | score rows | ranked reads/s (1 client) | p50 ms | p99 ms |"
echo "|---|---|---|---|---|"
sed -E 's/^([^ ]*) rows=([0-9]*) op=rank clients=1 requests=[0-9]* failed=[0-9]* rps=([0-9]*) p50_ms=([0-9.]*) p99_ms=([0-9.]*).*/| \1 | \2 | \3 | \4 | \5 |/' "$growth" | tr ',' ' '
