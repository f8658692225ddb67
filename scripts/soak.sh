#!/usr/bin/env bash
# The kill-9 soak: plays real levels through the headless script runner and SIGKILLs the game at
# random moments, ROUNDS times (default 30). After every kill the saved data must pass SQLite's
# integrity check, and every win the game had confirmed (a `dump` line it printed after the frame
# of the win, whose writes end that frame) must still be on disk.
#   scripts/soak.sh [ROUNDS] [PROGRAM]      (PROGRAM: default build/ci/app/strokewise)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-30}"
program="${2:-build/ci/app/strokewise}"
[ -x "$program" ] || program=build/dev/app/strokewise
exec python3 - "$rounds" "$program" <<'PY'
import json, os, random, shutil, sqlite3, subprocess, sys, tempfile, time

rounds, program = int(sys.argv[1]), sys.argv[2]
levels = json.load(open("assets/levels.json"))
random.seed(int(os.environ.get("SOAK_SEED", "0")) or None)
data = tempfile.mkdtemp(prefix="strokewise-soak-")
env = dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")

def answer(index):
    return [str(n) for n in levels[index][2]]

def stored(key):
    path = os.path.join(data, "prefs.sqlite3")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(path)  # read-write, as the game opens it: a hot journal is rolled back
    try:
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        if check != "ok":
            sys.exit(f"soak: integrity check failed: {check}")
        row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        return row[0] if row else None
    finally:
        db.close()

def play(passed, log):
    script = ""
    for k in range(5):  # five levels in a row from the next one, a dump after each win
        script += "wait 2.5\n" if k == 0 else "tap btnContinue\nwait 3.5\n"
        script += "".join(f"tap node_{n}\n" for n in answer(passed + k))
        script += "wait 0.2\ndump\nwait 1.3\n"
    script += "quit\n"
    game = subprocess.Popen([program, "--headless", "--level", str(passed + 1), "--data-dir", data,
                             "--script", "-"], stdin=subprocess.PIPE, stdout=log,
                            stderr=subprocess.DEVNULL, env=env, text=True)
    game.stdin.write(script)
    game.stdin.close()
    return game

# How long a round takes unkilled: kills fall anywhere within it.
with tempfile.TemporaryFile("w+") as log:
    began = time.time()
    play(0, log).wait()
    longest = float(os.environ.get("SOAK_MAX_DELAY", 0)) or (time.time() - began) * 1.1
shutil.rmtree(data)
os.makedirs(data)

kills = wins = confirmed_total = 0
start = time.time()
for round_number in range(1, rounds + 1):
    passed = stored("levelPassed") or 0
    if passed >= len(levels) - 8:
        shutil.rmtree(data)
        os.makedirs(data)
        passed = 0
    log = tempfile.TemporaryFile("w+")  # a file, not a pipe: the game never waits on us
    game = play(passed, log)
    time.sleep(random.uniform(0, longest))
    if game.poll() is None:
        game.kill()
        kills += 1
    game.wait()
    log.seek(0)
    out = log.read()
    log.close()
    confirmed = passed
    stars = {}
    for line in out.splitlines():
        if not line.startswith("{"):
            continue
        try:
            state = json.loads(line)
        except ValueError:
            continue  # a line cut by the kill was never confirmed
        gd = state.get("gameData", {})
        confirmed = max(confirmed, gd.get("levelPassed", 0))
        for i, s in enumerate(gd.get("lvStar", [])):
            stars[i] = max(stars.get(i, 0), s)
    wins += confirmed - passed
    confirmed_total += 1 if confirmed > passed else 0
    on_disk = stored("levelPassed") or 0
    if on_disk < confirmed:
        sys.exit(f"soak: round {round_number}: levelPassed {confirmed} was confirmed, "
                 f"{on_disk} is on disk")
    for i, s in stars.items():
        if s and (stored(f"levelStar_{i}") or 0) < s:
            sys.exit(f"soak: round {round_number}: level {i + 1}'s {s} stars were confirmed, "
                     "not on disk")
    if os.path.exists(os.path.join(data, "prefs.sqlite3.lock")) and any(
            name.startswith("prefs.sqlite3.corrupt") for name in os.listdir(data)):
        sys.exit(f"soak: round {round_number}: the saved data was moved aside")
shutil.rmtree(data, ignore_errors=True)
print(f"soak: {rounds} rounds, {kills} killed, {wins} confirmed wins all on disk, "
      f"databases intact ({time.time() - start:.0f} s)")
PY
